#!/usr/bin/env python3
"""Turns the sources under assets/archive into the staged archive tree.

Every source file is one rule that makes one or more archive items:

  NAME.svg        a drawn frame: rendered by rsvg-convert, keyed by trimg  -> NAME.PNG
  NAME.bg.svg     an 800x600 screen background, not keyed                  -> NAME.PNG
  NAME.fam        a family recipe (kind = svg | digits | kim-labels | pieces) -> several items
  NAME.fonts      system font files copied into this folder                -> their file names
  NAME.sound, NAME.tune   sound and music recipes for the synth maker      -> NAME.OGG
  NAME.anitxt             animation sources for the animation maker        -> NAME.ANI
                  (run as: SYNTH RECIPE OUT.OGG; the Ogg carries its ORIGSIZE comment)
  *.KIM *.KIF *.TXT *.ANI  text items, copied as they are

SVG sources and family templates (assets/templates/*.svgt) are expanded first:
<?py ... ?> blocks run Python with the recipe's parameters, and {{ expr }} is replaced
by the value of the expression; svgkit.py supplies the shared drawing helpers.

Commands:
  plan   --assets DIR --out DIR --cmake FILE      write the build rules for CMake
  build  --assets DIR --out DIR --trimg EXE [--synth EXE] [--trani EXE] RULE...
  all    --assets DIR --out DIR --trimg EXE       every rule, then prune
  prune  --assets DIR --out DIR                   drop staged files no rule makes
  verify --assets DIR --trimg EXE [--against DIR] stage twice afresh and compare bytes
  icon   --svg FILE --out DIR --trimg EXE         the window icon, 32x32 and 64x64
"""

import argparse
import concurrent.futures
import filecmp
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, HERE)
import svgkit  # noqa: E402

COPY_EXTENSIONS = {".kim", ".kif", ".txt", ".ani"}
IGNORED = re.compile(r"(^\.|^README|\.md$|~$)", re.IGNORECASE)


class RecipeError(Exception):
    pass


class Rule:
    def __init__(self, rid, kind, source, outputs, inputs=(), staged_inputs=(), params=None):
        self.id = rid                      # source path relative to assets/archive
        self.kind = kind
        self.source = source               # absolute source path
        self.outputs = list(outputs)       # archive-relative paths
        self.inputs = list(inputs)         # absolute source paths it reads
        self.staged_inputs = list(staged_inputs)  # archive-relative paths made by other rules
        self.params = params or {}


# ---------------------------------------------------------------- recipes

def parse_recipe(path):
    """key = value lines; '#' comments; repeated keys collect into lists."""
    params = {}
    with open(path, encoding="utf-8") as f:
        for no, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if "=" not in line:
                raise RecipeError(f"{path}:{no}: expected key = value")
            key, value = (s.strip() for s in line.split("=", 1))
            if key in ("item", "glyph"):
                params.setdefault(key, []).append(value)
            elif key in params:
                raise RecipeError(f"{path}:{no}: {key} given twice")
            else:
                params[key] = value
    return params


def parse_frames(text):
    frames = []
    for part in text.replace(",", " ").split():
        if "-" in part:
            a, b = part.split("-", 1)
            frames.extend(range(int(a), int(b) + 1))
        else:
            frames.append(int(part))
    return frames


def typed(value):
    try:
        return int(value)
    except ValueError:
        try:
            return float(value)
        except ValueError:
            return value


def header_options(svg_text):
    """Options of a drawn frame: <!-- tr: threshold=128 matte=0a1230 -->"""
    m = re.search(r"<!--\s*tr:(.*?)-->", svg_text, re.S)
    opts = {}
    if m:
        for tok in m.group(1).split():
            if "=" in tok:
                k, v = tok.split("=", 1)
                opts[k.strip()] = v.strip()
    return opts


# ---------------------------------------------------------------- planning

def plan(assets):
    root = os.path.join(assets, "archive")
    templates = os.path.join(assets, "templates")
    rules = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for name in sorted(filenames):
            if IGNORED.search(name):
                continue
            src = os.path.join(dirpath, name)
            rel = os.path.relpath(src, root).replace(os.sep, "/")
            reldir = os.path.dirname(rel)
            lower = name.lower()

            def out(item):
                return f"{reldir}/{item}" if reldir else item

            if lower.endswith(".bg.svg"):
                rules.append(Rule(rel, "background", src, [out(name[:-7].upper() + ".PNG")], [src]))
            elif lower.endswith(".svg"):
                with open(src, encoding="utf-8") as f:
                    opts = header_options(f.read())
                staged = [opts["matte-image"]] if "matte-image" in opts else []
                rules.append(Rule(rel, "sprite", src, [out(name[:-4].upper() + ".PNG")], [src], staged, opts))
            elif lower.endswith(".fam"):
                made = plan_family(rel, src, out, templates)
                rules.extend(made if isinstance(made, list) else [made])
            elif lower.endswith(".fonts"):
                with open(src, encoding="utf-8") as f:
                    files = [ln.strip() for ln in f if ln.strip() and not ln.startswith("#")]
                rules.append(Rule(rel, "fonts", src, [out(os.path.basename(p)) for p in files],
                                  [src] + files, params={"files": files}))
            elif lower.endswith((".sound", ".tune")):
                rules.append(Rule(rel, "synth", src, [out(os.path.splitext(name)[0].upper() + ".OGG")], [src]))
            elif lower.endswith(".anitxt"):
                rules.append(Rule(rel, "ani", src, [out(name[:-7].upper() + ".ANI")], [src]))
            elif os.path.splitext(lower)[1] in COPY_EXTENSIONS:
                rules.append(Rule(rel, "copy", src, [rel], [src]))
            else:
                raise RecipeError(f"{rel}: no rule makes an archive item from this file")
    seen = {}
    for r in rules:
        for o in r.outputs:
            key = o.upper()
            if key in seen:
                raise RecipeError(f"{o} is made by both {seen[key]} and {r.id}")
            seen[key] = r.id
    return rules


def plan_family(rel, src, out, templates):
    p = parse_recipe(src)
    kind = p.get("kind")
    if kind == "svg":
        tpl = os.path.join(templates, p["template"])
        frames = parse_frames(p["frames"])
        outs = [out(p["out"].format(n=n)) for n in frames]
        staged = [p["matte-image"]] if "matte-image" in p else []
        return Rule(rel, "svg-family", src, outs, [src, tpl], staged, p)
    if kind == "digits":
        # "glyph = 0-9" stands for the digits themselves, "glyph = 11 ," for a sign.
        glyphs = []
        for g in p.get("glyph", []):
            parts = g.split(None, 1)
            if len(parts) == 1:
                glyphs.extend((n, str(n)) for n in parse_frames(parts[0]))
            else:
                glyphs.append((int(parts[0]), parts[1]))
        p["glyphs"] = glyphs
        outs = [out(f"{p['out']}/FRAME{n:02d}.PNG") for n, _ in glyphs]
        return Rule(rel, "digits", src, outs, [src], [p["font"]], p)
    if kind == "kim-labels":
        frames = parse_frames(p["frames"])
        items = [i.split() for i in p.get("item", [])]
        outs = [out(p["out"].format(name=it[0], n=n)) for it in items for n in frames]
        return Rule(rel, "kim-labels", src, outs, [src], [], p)
    if kind == "pieces":
        # One rule per piece: its plain, _SEL and _ALPHA sets (frame = rotation) and its splash.
        tpl = os.path.join(templates, p["template"])
        splash = os.path.join(templates, p["splash-template"])
        rules = []
        for item in p.get("item", []):
            name, pattern, colour, style = item.split()
            outs = [out(f"{name}{sub}/FRAME{n:02d}.PNG") for sub in ("", "/SEL", "/ALPHA", "/SPLASH") for n in range(4)]
            params = dict(p, name=name, pattern=pattern, colour=colour, style=style)
            rules.append(Rule(f"{rel}#{name}", "piece", src, outs, [src, tpl, splash], [], params))
        return rules
    raise RecipeError(f"{rel}: unknown kind {kind!r}")


# ---------------------------------------------------------------- templates

def expand(text, params, origin):
    env = {"math": math}
    env.update({k: v for k, v in vars(svgkit).items() if not k.startswith("_")})
    env.update(params)
    env["param"] = lambda name, default=None: env.get(name, default)
    for block in re.findall(r"<\?py(.*?)\?>", text, re.S):
        exec(compile(textwrap.dedent(block), origin, "exec"), env)  # our own template code
    text = re.sub(r"<\?py.*?\?>\s*", "", text, flags=re.S)

    def sub(m):
        try:
            return str(eval(m.group(1), env))
        except Exception as e:  # name the template and the expression that failed
            raise RecipeError(f"{origin}: {{{{{m.group(1).strip()}}}}}: {e}") from e

    return re.sub(r"\{\{(.*?)\}\}", sub, text, flags=re.S)


# ---------------------------------------------------------------- making

def run(cmd):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        raise RecipeError(f"{' '.join(cmd)}\n{r.stdout}{r.stderr}")


def render_svg(svg_text, png_path, work, size=None):
    svg_path = png_path + ".svg"
    with open(svg_path, "w", encoding="utf-8") as f:
        f.write(svg_text)
    cmd = ["rsvg-convert", "-f", "png", "-o", png_path]
    if size:
        cmd += ["-w", str(size[0]), "-h", str(size[1])]
    run(cmd + [svg_path])


def key_args(opts, out_dir):
    args = []
    if "threshold" in opts:
        args += ["--threshold", str(opts["threshold"])]
    if "matte" in opts:
        args += ["--matte", str(opts["matte"])]
    if "matte-image" in opts:
        args += ["--matte-image", os.path.join(out_dir, opts["matte-image"]), "--at", str(opts["at"])]
    if "size" in opts:
        args += ["--size", str(opts["size"])]
    return args


def make(rule, out_dir, trimg, makers=None):
    makers = makers or {}
    for o in rule.outputs:
        os.makedirs(os.path.dirname(os.path.join(out_dir, o)) or out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="trstage-") as work:
        kind = rule.kind
        if kind == "copy":
            shutil.copyfile(rule.source, os.path.join(out_dir, rule.outputs[0]))
        elif kind == "fonts":
            for src, o in zip(rule.params["files"], rule.outputs):
                shutil.copyfile(src, os.path.join(out_dir, o))
        elif kind in ("sprite", "background"):
            with open(rule.source, encoding="utf-8") as f:
                svg = expand(f.read(), {}, rule.id)
            tmp = os.path.join(work, "render.png")
            render_svg(svg, tmp, work)
            if kind == "background":
                extra = ["--opaque", "--size", "800x600"]
            else:
                extra = key_args(rule.params, out_dir)
            run([trimg, "key", tmp, os.path.join(out_dir, rule.outputs[0])] + extra)
        elif kind == "svg-family":
            make_svg_family(rule, out_dir, trimg, work)
        elif kind == "digits":
            make_digits(rule, out_dir, trimg)
        elif kind == "kim-labels":
            make_kim_labels(rule, out_dir)
        elif kind == "piece":
            make_piece(rule, out_dir, trimg, work)
        elif kind == "synth":
            if not makers.get("synth"):
                raise RecipeError(f"{rule.id}: no synth maker is built (a CMake target trsynth)")
            run([makers["synth"], rule.source, os.path.join(out_dir, rule.outputs[0])])
        elif kind == "ani":
            if not makers.get("trani"):
                raise RecipeError(f"{rule.id}: no animation maker is built (a CMake target trani)")
            run([makers["trani"], rule.source, os.path.join(out_dir, rule.outputs[0])])
        else:
            raise RecipeError(f"{rule.id}: unknown rule kind {kind}")


def make_svg_family(rule, out_dir, trimg, work):
    p = rule.params
    with open(rule.inputs[1], encoding="utf-8") as f:
        template = f.read()
    # "key.N = value" sets a parameter for frame N only.
    base, per_frame = {}, {}
    for k, v in p.items():
        if k in ("kind", "template", "out"):
            continue
        m = re.match(r"(.*)\.(\d+)$", k)
        if m:
            per_frame.setdefault(int(m.group(2)), {})[m.group(1).replace("-", "_")] = typed(v)
        else:
            base[k.replace("-", "_")] = typed(v)
    frames = parse_frames(p["frames"])
    first_keyed = None
    for n, o in zip(frames, rule.outputs):
        params = dict(base, **per_frame.get(n, {}), n=n)
        svg = expand(template, params, f"{rule.id} ({p['template']}, frame {n})")
        tmp = os.path.join(work, f"frame{n}.png")
        render_svg(svg, tmp, work)
        target = os.path.join(out_dir, o)
        args = [trimg, "key", tmp, target] + key_args(p, out_dir)
        # One outline for every state: later frames take the first frame's keyed pixels.
        if p.get("mask") == "first" and first_keyed:
            args += ["--mask", first_keyed]
        run(args)
        if first_keyed is None:
            first_keyed = target


def turn_pattern(pattern):
    """A cell pattern ('X.' rows joined by '/') turned a quarter clockwise."""
    rows = pattern.split("/")
    h, w = len(rows), len(rows[0])
    return "/".join("".join(rows[h - 1 - c][r] for c in range(h)) for r in range(w))


def make_piece(rule, out_dir, trimg, work):
    p = rule.params
    with open(rule.inputs[1], encoding="utf-8") as f:
        template = f.read()
    with open(rule.inputs[2], encoding="utf-8") as f:
        splash = f.read()
    outputs = iter(rule.outputs)
    for variant in ("plain", "sel", "alpha"):
        pattern = p["pattern"]
        for n in range(4):
            rows = pattern.split("/")
            size = f"{24 * len(rows[0])}x{24 * len(rows)}"
            params = dict(pattern=pattern, variant=variant, colour=p["colour"], style=p["style"], n=n)
            svg = expand(template, params, f"{rule.id} ({variant}, rotation {n})")
            tmp = os.path.join(work, f"{variant}{n}.png")
            render_svg(svg, tmp, work)
            run([trimg, "key", tmp, os.path.join(out_dir, next(outputs)), "--threshold", "128", "--matte", "0a1230",
                 "--size", size])
            pattern = turn_pattern(pattern)
    for n in range(4):
        svg = expand(splash, dict(colour=p["colour"], n=n), f"{rule.id} (splash {n})")
        tmp = os.path.join(work, f"splash{n}.png")
        render_svg(svg, tmp, work)
        run([trimg, "key", tmp, os.path.join(out_dir, next(outputs)), "--threshold", "128", "--matte", "0a1230",
             "--size", "48x48"])


def make_digits(rule, out_dir, trimg):
    p = rule.params
    folder = os.path.join(out_dir, os.path.dirname(rule.outputs[0]))
    args = [trimg, "digits", "--font", os.path.join(out_dir, p["font"]), "--px", str(p["px"]), "--out", folder]
    for key in ("fill", "outline", "outline-width", "shadow", "shadow-offset", "cell-width", "height"):
        if key in p:
            args += ["--" + key, str(p[key])]
    for n, text in p["glyphs"]:
        args += ["--glyph", f"{n}={text}"]
    run(args)


def make_kim_labels(rule, out_dir):
    """Button frames as image scripts: the state's plate with the localised label on it."""
    p = rule.params
    frames = parse_frames(p["frames"])
    x1, y1, x2, y2 = (int(v) for v in p["rect"].split())
    size = int(round(float(p["size"]) * 64))
    outputs = iter(rule.outputs)
    for item in p.get("item", []):
        name, text_id = item.split()[:2]
        for n in frames:
            dx, dy = (int(v) for v in p.get(f"offset.{n}", "0 0").split())
            r, g, b = svgkit.rgb(p.get(f"colour.{n}", p.get("colour", "ffffff")))
            sh = p.get(f"shadow.{n}", p.get("shadow", "1 1 000000 127")).split()
            sr, sg, sb = svgkit.rgb(sh[2])
            state = {1: "up", 2: "pressed", 3: "disabled", 4: "hovered"}.get(n, f"frame {n}")
            lines = [
                "KIM 1.0",
                f"# {name} button, {state}: the plate and its label {text_id}",
                f"startimage {p['plate'].format(n=n)}",
                f"text {text_id} {x1 + dx} {y1 + dy} {x2 + dx} {y2 + dy} {p['font']} {size} {size} "
                f"{r} {g} {b} 255 {sh[0]} {sh[1]} {sr} {sg} {sb} {sh[3]} 0 CENTER CENTER FALSE",
                "",
            ]
            with open(os.path.join(out_dir, next(outputs)), "w", encoding="ascii", newline="\r\n") as f:
                f.write("\n".join(lines))


# ---------------------------------------------------------------- whole tree

def order(rules):
    """Rules that read staged items come after the rules that make them."""
    maker = {o.upper(): r for r in rules for o in r.outputs}
    done, result = set(), []

    def visit(r, path=()):
        if r.id in done:
            return
        if r.id in path:
            raise RecipeError("rules depend on each other: " + " -> ".join(path + (r.id,)))
        for s in r.staged_inputs:
            dep = maker.get(s.upper())
            if dep is None:
                raise RecipeError(f"{r.id}: nothing makes {s}")
            visit(dep, path + (r.id,))
        done.add(r.id)
        result.append(r)

    for r in rules:
        visit(r)
    return result


def stage_all(assets, out_dir, trimg, jobs=6, makers=None):
    rules = order(plan(assets))
    os.makedirs(out_dir, exist_ok=True)
    by_id = {r.id: r for r in rules}
    maker = {o.upper(): r.id for r in rules for o in r.outputs}
    pending = list(rules)
    finished = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        running = {}
        while pending or running:
            ready = [r for r in pending if all(maker[s.upper()] in finished for s in r.staged_inputs)]
            for r in ready:
                pending.remove(r)
                running[pool.submit(make, r, out_dir, trimg, makers)] = r.id
            done, _ = concurrent.futures.wait(running, return_when=concurrent.futures.FIRST_COMPLETED)
            for fut in done:
                rid = running.pop(fut)
                fut.result()
                finished.add(rid)
    prune(rules, out_dir)
    return by_id


def prune(rules, out_dir):
    wanted = {os.path.normpath(os.path.join(out_dir, o)) for r in rules for o in r.outputs}
    for dirpath, dirnames, filenames in os.walk(out_dir, topdown=False):
        for name in filenames:
            path = os.path.normpath(os.path.join(dirpath, name))
            if path not in wanted:
                os.remove(path)
        if dirpath != out_dir and not os.listdir(dirpath):
            os.rmdir(dirpath)


def tree_files(root):
    files = []
    for dirpath, _, filenames in os.walk(root):
        for name in filenames:
            files.append(os.path.relpath(os.path.join(dirpath, name), root))
    return sorted(files)


def compare_trees(a, b):
    fa, fb = tree_files(a), tree_files(b)
    problems = []
    if fa != fb:
        only_a = sorted(set(fa) - set(fb))
        only_b = sorted(set(fb) - set(fa))
        problems.append(f"file lists differ: only in {a}: {only_a[:10]}; only in {b}: {only_b[:10]}")
    for f in sorted(set(fa) & set(fb)):
        if not filecmp.cmp(os.path.join(a, f), os.path.join(b, f), shallow=False):
            problems.append(f"{f} differs between {a} and {b}")
    return problems


# ---------------------------------------------------------------- CMake

def cmake_quote(s):
    return '"' + s.replace("\\", "/").replace('"', '\\"') + '"'


def write_cmake(rules, assets, out_dir, path):
    lines = ["# Generated by tools/makers/stage.py plan: one custom command per asset source.",
             "set(TR_ASSET_OUTPUTS)"]
    for r in rules:
        outs = " ".join(cmake_quote(os.path.join(out_dir, o)) for o in r.outputs)
        deps = [cmake_quote(i) for i in r.inputs]
        deps += [cmake_quote(os.path.join(out_dir, s)) for s in r.staged_inputs]
        lines.append(
            f"add_custom_command(OUTPUT {outs}\n"
            f"  COMMAND ${{TR_STAGE_COMMAND}} build {cmake_quote(r.id)}\n"
            f"  DEPENDS {' '.join(deps)} ${{TR_STAGE_DEPENDS}}\n"
            f"  COMMENT {cmake_quote('Asset ' + r.id)} VERBATIM)")
        lines.append(f"list(APPEND TR_ASSET_OUTPUTS {outs})")
    # Recipes decide which items exist, so a changed recipe plans again.
    recipes = [r.source for r in rules if r.kind in ("svg-family", "digits", "kim-labels", "fonts", "piece")]
    lines.append("set(TR_ASSET_RECIPES " + " ".join(cmake_quote(s) for s in recipes) + ")")
    text = "\n".join(lines) + "\n"
    old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
    if old != text:  # unchanged plans keep their time stamp
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


# ---------------------------------------------------------------- main

def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("command", choices=["plan", "build", "all", "prune", "verify", "icon"])
    ap.add_argument("rules", nargs="*")
    ap.add_argument("--assets")
    ap.add_argument("--out")
    ap.add_argument("--trimg")
    ap.add_argument("--synth")
    ap.add_argument("--trani")
    ap.add_argument("--cmake")
    ap.add_argument("--against")
    ap.add_argument("--svg")
    ap.add_argument("--jobs", type=int, default=6)
    a = ap.parse_intermixed_args(argv)
    makers = {"synth": a.synth, "trani": a.trani}
    try:
        if a.command == "plan":
            write_cmake(order(plan(a.assets)), a.assets, os.path.abspath(a.out), a.cmake)
        elif a.command == "build":
            by_id = {r.id: r for r in plan(a.assets)}
            for rid in a.rules:
                if rid not in by_id:
                    raise RecipeError(f"no rule {rid}")
                make(by_id[rid], a.out, a.trimg, makers)
        elif a.command == "all":
            stage_all(a.assets, a.out, a.trimg, a.jobs, makers)
        elif a.command == "prune":
            prune(plan(a.assets), a.out)
        elif a.command == "verify":
            with tempfile.TemporaryDirectory(prefix="trverify-") as tmp:
                first, second = os.path.join(tmp, "first"), os.path.join(tmp, "second")
                stage_all(a.assets, first, a.trimg, a.jobs, makers)
                stage_all(a.assets, second, a.trimg, a.jobs, makers)
                problems = compare_trees(first, second)
                if a.against:
                    problems += compare_trees(first, a.against)
            for p in problems:
                print("stage.py verify:", p, file=sys.stderr)
            if problems:
                return 1
            print("stage.py verify: two stagings from scratch are identical" +
                  (f" and match {a.against}" if a.against else ""))
        elif a.command == "icon":
            os.makedirs(a.out, exist_ok=True)
            with open(a.svg, encoding="utf-8") as f:
                svg = expand(f.read(), {}, a.svg)
            with tempfile.TemporaryDirectory(prefix="tricon-") as work:
                for size in (32, 64):
                    tmp = os.path.join(work, f"icon{size}.png")
                    render_svg(svg, tmp, work, (size, size))
                    run([a.trimg, "key", tmp, os.path.join(a.out, f"TINSELRAIL{size}.png"), "--rgba"])
    except (RecipeError, OSError) as e:
        print("stage.py:", e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
