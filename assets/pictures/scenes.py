"""The built-in car pictures: parameterised winter scenes, drawn as SVG.

Each scene is a function scene(w, h, seed, sky) returning the inner SVG of a w x h picture.
pictures.txt picks the scene, the seed (composition and details) and the light for every
picture; tools/makers/pictures.py renders them. Everything is placed with svgkit's seeded
generator, so a picture is the same on every machine.
"""

import math

from svgkit import C, Rand, f, mix, lighten, darken, rrect, sparkle, star_path, pine, snowfield, starfield

# Light of a scene: sky gradient (top, middle, horizon), the glow near the horizon, the snow's
# tint, the far hills' colour, and whether stars show.
SKIES = {
    "dusk": dict(top="#141a4a", mid="#4b3b7c", low="#e88a6a", glow="#ffb27a", snow="#e6e4f4", far="#5a5790",
                 stars=True),
    "night": dict(top="#050a24", mid="#10235a", low="#2f4f95", glow="#7aa0e0", snow="#cfdcf3", far="#24376e",
                  stars=True),
    "sunset": dict(top="#2a2a6a", mid="#b5577a", low="#ffc36a", glow="#ffe0a0", snow="#f6e6e0", far="#8a5a86",
                   stars=False),
    "day": dict(top="#5c8fd6", mid="#9cc3ee", low="#e4f0fb", glow="#ffffff", snow="#f7fbff", far="#9fb6d8",
                stars=False),
    "aurora": dict(top="#030a1e", mid="#0b2a4a", low="#1d5a6a", glow="#6fe0b0", snow="#d4e6ee", far="#1f3d58",
                   stars=True),
}

_uid = [0]


def uid(name):
    _uid[0] += 1
    return f"{name}{_uid[0]}"


def defs(*items):
    return "<defs>" + "".join(items) + "</defs>"


def lin(id_, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join(f'<stop offset="{f(o)}" stop-color="{c}"' + (f' stop-opacity="{f(a)}"' if a is not None else "") + "/>"
                for o, c, a in [(st + (None,))[:3] for st in stops])
    return f'<linearGradient id="{id_}" x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}">{s}</linearGradient>'


def rad(id_, stops, cx=0.5, cy=0.5, r=0.5):
    s = "".join(f'<stop offset="{f(o)}" stop-color="{c}"' + (f' stop-opacity="{f(a)}"' if a is not None else "") + "/>"
                for o, c, a in [(st + (None,))[:3] for st in stops])
    return f'<radialGradient id="{id_}" cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}">{s}</radialGradient>'


def glow(cx, cy, r, colour, strength=0.8):
    g = uid("glow")
    return (defs(rad(g, [(0, colour, strength), (0.35, colour, strength * 0.45), (1, colour, 0)]))
            + f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="url(#{g})"/>')


def sky(w, h, horizon, light, seed, moon=None):
    """The sky down to the horizon line, with stars, moon and (for aurora) the lights."""
    s = SKIES[light]
    g = uid("sky")
    out = [defs(lin(g, [(0, s["top"]), (0.55, s["mid"]), (1, s["low"])])),
           f'<rect x="0" y="0" width="{f(w)}" height="{f(horizon + 2)}" fill="url(#{g})"/>',
           glow(w * 0.5, horizon, max(w, h) * 0.55, s["glow"], 0.35)]
    if s["stars"]:
        out.append(starfield(seed, int(w * horizon / 260), 0, 0, w, horizon * 0.7, twinkles=4))
    if light == "aurora":
        rnd = Rand(seed + 7)
        for i in range(3):
            a = uid("aur")
            y0 = horizon * rnd.uniform(0.15, 0.4)
            amp = horizon * 0.12
            d = f"M{f(-10)},{f(y0)}"
            for k in range(1, 7):
                d += f" Q{f(w * (k - 0.5) / 6)},{f(y0 + amp * rnd.uniform(-1, 1))} {f(w * k / 6)},{f(y0 + amp * rnd.uniform(-0.6, 0.6))}"
            colour = ["#6fffc0", "#55d0ff", "#b48cff"][i]
            out.append(defs(lin(a, [(0, colour, 0), (0.5, colour, 0.55), (1, colour, 0)], 0, 0, 1, 0)))
            out.append(f'<path d="{d}" fill="none" stroke="url(#{a})" stroke-width="{f(horizon * 0.12)}" '
                       f'stroke-linecap="round" opacity="0.75" filter="url(#soft)"/>')
    if moon:
        mx, my, mr = moon
        out.append(glow(mx, my, mr * 4, "#fff4d0", 0.5))
        out.append(f'<circle cx="{f(mx)}" cy="{f(my)}" r="{f(mr)}" fill="#fff6dc"/>')
        out.append(f'<circle cx="{f(mx + mr * 0.3)}" cy="{f(my - mr * 0.2)}" r="{f(mr * 0.25)}" fill="#efe2bf" opacity="0.6"/>')
        out.append(f'<circle cx="{f(mx - mr * 0.35)}" cy="{f(my + mr * 0.3)}" r="{f(mr * 0.16)}" fill="#efe2bf" opacity="0.5"/>')
    return "\n".join(out)


def ridge(w, base, amp, seed, fill, jag=0.0, steps=10, opacity=1.0, bottom=None):
    """A band of hills (jag > 0: mountain peaks) from y = base up, filled down to bottom."""
    rnd = Rand(seed)
    bottom = bottom if bottom is not None else base + amp * 4 + 400
    pts = []
    for i in range(steps + 1):
        x = w * i / steps
        y = base - amp * (0.5 + 0.5 * math.sin(i * 1.3 + rnd.uniform(0, 3))) * rnd.uniform(0.6, 1.0)
        if jag and i % 2 == 1:
            y -= amp * jag * rnd.uniform(0.5, 1.0)
        pts.append((x, y))
    if jag:
        d = f"M{f(-5)},{f(bottom)} L{f(-5)},{f(pts[0][1])} " + " ".join(f"L{f(x)},{f(y)}" for x, y in pts)
    else:
        d = f"M{f(-5)},{f(bottom)} L{f(-5)},{f(pts[0][1])}"
        for i in range(len(pts) - 1):
            mx, my = (pts[i][0] + pts[i + 1][0]) / 2, (pts[i][1] + pts[i + 1][1]) / 2
            d += f" Q{f(pts[i][0])},{f(pts[i][1])} {f(mx)},{f(my)}"
        d += f" L{f(w + 5)},{f(pts[-1][1])}"
    d += f" L{f(w + 5)},{f(bottom)} Z"
    return f'<path d="{d}" fill="{fill}" opacity="{f(opacity)}"/>', pts


def mountains(w, base, height, seed, light, far=True):
    s = SKIES[light]
    body = mix(s["far"], s["top"], 0.25) if far else s["far"]
    path, pts = ridge(w, base, height, seed, body, jag=0.9, steps=8)
    out = [path]
    # Snow on the peaks, lit from the sky's glow side.
    for i in range(1, len(pts) - 1):
        x, y = pts[i]
        if y < pts[i - 1][1] and y < pts[i + 1][1]:
            lx, ly = pts[i - 1]
            rx, ry = pts[i + 1]
            t = 0.35
            out.append(f'<path d="M{f(x)},{f(y)} L{f(x + (rx - x) * t)},{f(y + (ry - y) * t)} '
                       f'L{f(x + (rx - x) * t * 0.5)},{f(y + (ry - y) * t * 0.8)} L{f(x)},{f(y + (ry - y) * t * 0.55)} '
                       f'L{f(x + (lx - x) * t * 0.6)},{f(y + (ly - y) * t * 0.9)} L{f(x + (lx - x) * t)},{f(y + (ly - y) * t)} Z" '
                       f'fill="{lighten(s["snow"], 0.1)}" opacity="0.9"/>')
    return "\n".join(out)


def snow_ground(w, h, top, light, seed, amp=6):
    s = SKIES[light]
    g = uid("gnd")
    path, _ = ridge(w, top, amp, seed, f"url(#{g})", steps=6, bottom=h + 5)
    return defs(lin(g, [(0, lighten(s["snow"], 0.2)), (1, mix(s["snow"], s["mid"], 0.35))])) + path


def falling_snow(w, h, seed, n=None):
    n = n if n is not None else int(w * h / 420)
    return snowfield(seed, n, 0, 0, w, h, 0.5, 1.9, 0.45, 0.95)


def house(x, ground, w, h, seed, wall=None, roof=None, lit=0.8, wreath=False, pane=11, door=False, windows=True):
    """A gabled house with snow on the roof and warm windows."""
    rnd = Rand(seed)
    wall = wall or rnd.choice(["#7a2e3a", "#3c5a8a", "#6b4a3a", "#2f6a56", "#8a6a3a", "#5a3f6e"])
    roof = roof or darken(wall, 0.45)
    rh = h * rnd.uniform(0.45, 0.7)
    out = [f'<rect x="{f(x)}" y="{f(ground - h)}" width="{f(w)}" height="{f(h)}" fill="{wall}" stroke="{C["ink"]}" stroke-width="0.8"/>',
           f'<rect x="{f(x)}" y="{f(ground - h)}" width="{f(w * 0.3)}" height="{f(h)}" fill="#000000" opacity="0.18"/>',
           f'<path d="M{f(x - 3)},{f(ground - h)} L{f(x + w / 2)},{f(ground - h - rh)} L{f(x + w + 3)},{f(ground - h)} Z" '
           f'fill="{roof}" stroke="{C["ink"]}" stroke-width="0.8"/>',
           f'<path d="M{f(x - 4)},{f(ground - h + 1)} L{f(x + w / 2)},{f(ground - h - rh - 1.5)} L{f(x + w + 4)},{f(ground - h + 1)} '
           f'L{f(x + w / 2)},{f(ground - h - rh + rh * 0.35)} Z" fill="#f4f8ff"/>']
    if rnd.random() < 0.6:
        cx = x + w * rnd.uniform(0.6, 0.75)
        out.append(f'<rect x="{f(cx)}" y="{f(ground - h - rh * 0.9)}" width="{f(w * 0.1)}" height="{f(rh * 0.5)}" fill="{darken(wall, 0.3)}"/>')
        out.append(f'<rect x="{f(cx - 1)}" y="{f(ground - h - rh * 0.95)}" width="{f(w * 0.1 + 2)}" height="2.5" fill="#f4f8ff"/>')
    cols = max(1, int(w / pane)) if windows else 0
    rows = max(1, int(h / (pane * 1.3)))
    ww, wh = w / max(1, cols) * 0.45, h / rows * 0.42
    for r in range(rows):
        for c in range(cols):
            wx = x + (c + 0.5) * w / cols - ww / 2
            wy = ground - h + (r + 0.35) * h / rows
            if door and abs(wx + ww / 2 - (x + w / 2)) < w * 0.14 and wy > ground - h * 0.75:
                continue
            if rnd.random() < lit:
                out.append(glow(wx + ww / 2, wy + wh / 2, max(ww, wh) * 1.6, "#ffc860", 0.45))
                out.append(f'<rect x="{f(wx)}" y="{f(wy)}" width="{f(ww)}" height="{f(wh)}" fill="#ffd77a" stroke="{C["ink"]}" stroke-width="0.5"/>')
                out.append(f'<path d="M{f(wx + ww / 2)},{f(wy)} V{f(wy + wh)} M{f(wx)},{f(wy + wh / 2)} H{f(wx + ww)}" stroke="{darken(wall, 0.4)}" stroke-width="0.6"/>')
            else:
                out.append(f'<rect x="{f(wx)}" y="{f(wy)}" width="{f(ww)}" height="{f(wh)}" fill="{darken(wall, 0.55)}"/>')
    if door:
        dw, dh = w * 0.16, h * 0.5
        out.append(f'<rect x="{f(x + w / 2 - dw / 2 - 2)}" y="{f(ground - dh - 2)}" width="{f(dw + 4)}" height="{f(dh + 2)}" fill="{darken(wall, 0.5)}"/>')
        out.append(f'<path d="{rrect(x + w / 2 - dw / 2, ground - dh, dw, dh, dw * 0.3)}" fill="#6a2a1a" stroke="{C["ink"]}" stroke-width="0.7"/>')
        out.append(f'<circle cx="{f(x + w / 2 + dw * 0.28)}" cy="{f(ground - dh * 0.45)}" r="{f(dw * 0.06 + 0.3)}" fill="{C["gold1"]}"/>')
    if wreath:
        cx, cy, r = x + w / 2, ground - h * (0.62 if door else 0.3), min(w, h) * 0.1
        out.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="none" stroke="{C["holly1"]}" stroke-width="{f(r * 0.6)}"/>')
        out.append(f'<circle cx="{f(cx)}" cy="{f(cy + r)}" r="{f(r * 0.35)}" fill="{C["berry1"]}"/>')
    return "\n".join(out)


def snowman(x, ground, h, seed):
    """Three balls of snow with a hat, a scarf, coal eyes and a carrot nose."""
    rnd = Rand(seed)
    r1, r2, r3 = h * 0.22, h * 0.16, h * 0.12
    y1, y2, y3 = ground - r1, ground - 2 * r1 - r2 * 0.8, ground - 2 * r1 - 1.6 * r2 - r3 * 0.8
    scarf = rnd.choice([C["berry1"], C["holly1"], C["gold"], "#4a7ad0"])
    g = uid("snowball")
    out = [defs(rad(g, [(0, "#ffffff"), (0.7, "#e8f0fb"), (1, "#b9cbe6")], 0.38, 0.35, 0.7)),
           f'<ellipse cx="{f(x)}" cy="{f(ground)}" rx="{f(r1 * 1.2)}" ry="{f(r1 * 0.22)}" fill="#1a2444" opacity="0.2"/>']
    for cy, r in ((y1, r1), (y2, r2), (y3, r3)):
        out.append(f'<circle cx="{f(x)}" cy="{f(cy)}" r="{f(r)}" fill="url(#{g})" stroke="{C["snow3"]}" stroke-width="0.7"/>')
    arm = r2 * 1.6
    out.append(f'<path d="M{f(x - r2 * 0.8)},{f(y2)} l{f(-arm)},{f(-arm * 0.5)} m{f(arm * 0.35)},{f(arm * 0.18)} l{f(-arm * 0.2)},{f(arm * 0.25)} '
               f'M{f(x + r2 * 0.8)},{f(y2)} l{f(arm)},{f(-arm * 0.6)}" stroke="#5a3a22" stroke-width="{f(h * 0.02 + 0.5)}" fill="none" stroke-linecap="round"/>')
    out.append(f'<path d="M{f(x - r3 * 0.95)},{f(y3 + r3 * 0.75)} Q{f(x)},{f(y3 + r3 * 1.15)} {f(x + r3 * 0.95)},{f(y3 + r3 * 0.75)} L{f(x + r3 * 0.6)},{f(y3 + r3 * 1.9)}" '
               f'stroke="{scarf}" stroke-width="{f(r3 * 0.45)}" fill="none" stroke-linecap="round"/>')
    for ex in (-0.35, 0.35):
        out.append(f'<circle cx="{f(x + ex * r3)}" cy="{f(y3 - r3 * 0.2)}" r="{f(r3 * 0.1 + 0.3)}" fill="{C["ink"]}"/>')
    out.append(f'<path d="M{f(x)},{f(y3)} l{f(r3 * 0.9)},{f(r3 * 0.15)} l{f(-r3 * 0.9)},{f(r3 * 0.15)} Z" fill="#f08a2a"/>')
    for k in range(3):
        out.append(f'<circle cx="{f(x)}" cy="{f(y2 - r2 * 0.4 + k * r2 * 0.4)}" r="{f(r2 * 0.08 + 0.3)}" fill="{C["ink"]}"/>')
    if rnd.random() < 0.6:
        out.append(f'<rect x="{f(x - r3 * 0.7)}" y="{f(y3 - r3 * 1.9)}" width="{f(r3 * 1.4)}" height="{f(r3 * 1.1)}" fill="#1a1f33"/>'
                   f'<rect x="{f(x - r3 * 1.05)}" y="{f(y3 - r3 * 0.85)}" width="{f(r3 * 2.1)}" height="{f(r3 * 0.25)}" fill="#1a1f33"/>'
                   f'<rect x="{f(x - r3 * 0.7)}" y="{f(y3 - r3 * 1.2)}" width="{f(r3 * 1.4)}" height="{f(r3 * 0.22)}" fill="{C["berry"]}"/>')
    else:
        out.append(f'<path d="M{f(x - r3 * 0.9)},{f(y3 - r3 * 0.6)} Q{f(x)},{f(y3 - r3 * 2.2)} {f(x + r3 * 0.9)},{f(y3 - r3 * 0.6)} Z" fill="{scarf}"/>'
                   f'<circle cx="{f(x + r3 * 0.2)}" cy="{f(y3 - r3 * 1.55)}" r="{f(r3 * 0.25)}" fill="#f4f8ff"/>')
    return "\n".join(out)


def lamp(x, ground, h, light_colour="#ffd77a"):
    return "\n".join([
        f'<rect x="{f(x - 1)}" y="{f(ground - h)}" width="2" height="{f(h)}" fill="#1a1f33"/>',
        glow(x, ground - h, h * 0.7, light_colour, 0.7),
        f'<path d="{rrect(x - 3.5, ground - h - 6, 7, 7, 1.5)}" fill="{light_colour}" stroke="#1a1f33" stroke-width="1"/>',
        f'<path d="M{f(x - 4.5)},{f(ground - h - 6)} L{f(x)},{f(ground - h - 10)} L{f(x + 4.5)},{f(ground - h - 6)} Z" fill="#1a1f33"/>',
        f'<path d="M{f(x - 4.5)},{f(ground - h - 6.5)} L{f(x)},{f(ground - h - 10.5)} L{f(x + 4.5)},{f(ground - h - 6.5)}" fill="none" stroke="#f4f8ff" stroke-width="1.2"/>',
    ])


def person(x, ground, h, coat, scarf, seed, pose=0.0):
    """A small figure in a coat and hat; pose leans it (skaters)."""
    rnd = Rand(seed)
    hat = rnd.choice([C["berry"], C["holly"], C["gold"], "#3a4a8a"])
    lean = pose * h * 0.25
    out = [f'<g transform="rotate({f(pose * 12)} {f(x)} {f(ground)})">',
           f'<path d="M{f(x - h * 0.08)},{f(ground)} L{f(x - h * 0.05 + lean * 0.2)},{f(ground - h * 0.35)} M{f(x + h * 0.08)},{f(ground)} '
           f'L{f(x + h * 0.05 + lean * 0.2)},{f(ground - h * 0.35)}" stroke="#1a1f33" stroke-width="{f(h * 0.08)}" stroke-linecap="round"/>',
           f'<path d="M{f(x - h * 0.17)},{f(ground - h * 0.3)} Q{f(x)},{f(ground - h * 0.85)} {f(x + h * 0.17)},{f(ground - h * 0.3)} Z" '
           f'fill="{coat}" stroke="{C["ink"]}" stroke-width="0.7"/>',
           f'<circle cx="{f(x)}" cy="{f(ground - h * 0.8)}" r="{f(h * 0.11)}" fill="#f2c9a8" stroke="{C["ink"]}" stroke-width="0.6"/>',
           f'<path d="M{f(x - h * 0.12)},{f(ground - h * 0.84)} Q{f(x)},{f(ground - h * 1.05)} {f(x + h * 0.12)},{f(ground - h * 0.84)} Z" fill="{hat}"/>',
           f'<circle cx="{f(x)}" cy="{f(ground - h * 0.99)}" r="{f(h * 0.035)}" fill="#f4f8ff"/>',
           f'<path d="M{f(x - h * 0.11)},{f(ground - h * 0.66)} H{f(x + h * 0.11)} L{f(x + h * 0.16)},{f(ground - h * 0.5)}" stroke="{scarf}" '
           f'stroke-width="{f(h * 0.06)}" fill="none" stroke-linecap="round"/>',
           "</g>"]
    return "\n".join(out)


def deer(x, ground, h, facing=1, colour="#7a4a2a", antlers=True):
    """A deer standing on (x, ground), about h tall with its antlers, facing right (or left)."""
    sc = h / 46.0
    light = lighten(colour, 0.35)
    ink = C["ink"]
    legs = "".join(
        f'<path d="M{lx},-18 Q{lx + bend},-9 {lx + bend * 0.4},0" stroke="{darken(colour, 0.25)}" stroke-width="2.3" '
        f'fill="none" stroke-linecap="round"/>' for lx, bend in ((-10, -1.5), (-6, 1.2), (7, 1.5), (10.5, -1)))
    body = (f'<g transform="translate({f(x)},{f(ground)}) scale({f(facing * sc)},{f(sc)})">'
            f'<ellipse cx="0" cy="0" rx="14" ry="2.2" fill="#1a2444" opacity="0.22"/>'
            + legs +
            f'<ellipse cx="0" cy="-22" rx="14" ry="7" fill="{colour}" stroke="{ink}" stroke-width="0.9"/>'
            f'<ellipse cx="1" cy="-18.5" rx="9" ry="2.6" fill="{light}" opacity="0.55"/>'
            f'<ellipse cx="-13.5" cy="-25" rx="2.6" ry="2" fill="#f4ece0" stroke="{ink}" stroke-width="0.6"/>'
            f'<path d="M8,-25 L12.5,-38 L17.5,-37 L14.5,-21 Z" fill="{colour}" stroke="{ink}" stroke-width="0.9" stroke-linejoin="round"/>'
            f'<ellipse cx="18" cy="-38.5" rx="5.6" ry="3.4" transform="rotate(18 18 -38.5)" fill="{colour}" stroke="{ink}" stroke-width="0.9"/>'
            f'<circle cx="23" cy="-36.6" r="1.1" fill="{ink}"/>'
            f'<circle cx="18.6" cy="-39.6" r="0.8" fill="{ink}"/>'
            f'<ellipse cx="13.2" cy="-42" rx="2.8" ry="1.3" transform="rotate(-35 13.2 -42)" fill="{colour}" stroke="{ink}" stroke-width="0.6"/>')
    if antlers:
        body += ('<path d="M15.5,-41.5 L14,-50 L10.5,-54 M14,-50 L17.5,-54.5 M14.8,-46.5 L11.5,-48 '
                 'M17.5,-41 L19.5,-49 L17.5,-53.5 M19.5,-49 L23,-52 M19,-45.5 L22,-46" '
                 'stroke="#4a3322" stroke-width="1.5" fill="none" stroke-linecap="round" stroke-linejoin="round"/>')
    return body + "</g>"


def train(x, rail, s, cars, seed, facing=1):
    """An engine with festive cars behind it; the group faces right, or left when facing is -1."""
    from svgkit import engine, car, smoke
    rnd = Rand(seed)
    out = []
    cx = x - 90 * s
    for i in range(cars):
        kind = rnd.choice(["box", "presents", "box"])
        body = rnd.choice([C["berry"], C["holly"], "#3c5a9a", C["gold2"]])
        out.append(car(cx, rail, 78 * s, 26 * s, body, kind=kind, seed=seed + i, s=s))
        cx -= 84 * s
    out.append(engine(x, rail, s))
    out.append(smoke(x + 75 * s, rail - 62 * s, seed, 5, s))
    g = "\n".join(out)
    if facing < 0:
        return f'<g transform="translate({f(2 * x + 48 * s)},0) scale(-1,1)">{g}</g>'
    return g


# ---------------------------------------------------------------- scenes

def scene_town(w, h, seed, light):
    rnd = Rand(seed)
    horizon = h * rnd.uniform(0.5, 0.6)
    out = [sky(w, h, horizon, light, seed, moon=(w * rnd.uniform(0.65, 0.85), h * 0.14, min(w, h) * 0.07) if SKIES[light]["stars"] else None)]
    out.append(mountains(w, horizon - h * 0.02, h * 0.16, seed + 1, light))
    far, _ = ridge(w, horizon + h * 0.04, h * 0.04, seed + 2, mix(SKIES[light]["snow"], SKIES[light]["mid"], 0.45))
    out.append(far)
    from svgkit import town
    out.append(f'<g opacity="0.85">{town(-10, w + 10, horizon + h * 0.06, seed + 3, height=h * 0.13)}</g>')
    out.append(snow_ground(w, h, horizon + h * 0.12, light, seed + 4))
    # The street of houses in front, one with a wreath.
    x = -rnd.uniform(5, 20)
    ground = h * rnd.uniform(0.82, 0.88)
    i = 0
    while x < w:
        hw = rnd.uniform(0.22, 0.32) * min(w, h * 0.9)
        hh = hw * rnd.uniform(0.75, 1.15)
        out.append(house(x, ground, hw, hh, seed + 10 + i, wreath=(i == 1), lit=rnd.uniform(0.55, 0.9)))
        x += hw + rnd.uniform(2, 8)
        i += 1
    out.append(snow_ground(w, h, ground, light, seed + 5, amp=3))
    out.append(pine(w * rnd.uniform(0.05, 0.2), h + 4, min(w, h) * 0.55, seed=seed, lights=10))
    if rnd.random() < 0.6:
        out.append(snowman(w * rnd.uniform(0.35, 0.55), h * 0.97, min(w, h) * 0.35, seed + 7))
    out.append(lamp(w * rnd.uniform(0.65, 0.9), h * 0.96, min(w, h) * 0.4))
    out.append(falling_snow(w, h, seed + 6))
    return "\n".join(out)


def viaduct(x0, x1, top, bottom, arches, colour):
    span = (x1 - x0) / arches
    d = f"M{f(x0)},{f(bottom)} L{f(x0)},{f(top)} L{f(x1)},{f(top)} L{f(x1)},{f(bottom)}"
    for i in range(arches, 0, -1):
        ax1 = x0 + i * span - span * 0.12
        ax0 = x0 + (i - 1) * span + span * 0.12
        ar = (ax1 - ax0) / 2
        d += f" L{f(ax1)},{f(bottom)} L{f(ax1)},{f(top + (bottom - top) * 0.25 + ar)} A{f(ar)},{f(ar)} 0 0 0 {f(ax0)},{f(top + (bottom - top) * 0.25 + ar)} L{f(ax0)},{f(bottom)}"
    d += " Z"
    out = [f'<path d="{d}" fill="{colour}" stroke="{C["ink"]}" stroke-width="1" fill-rule="evenodd"/>',
           f'<rect x="{f(x0)}" y="{f(top - 3)}" width="{f(x1 - x0)}" height="4" fill="#f4f8ff"/>',
           f'<rect x="{f(x0)}" y="{f(top + 1)}" width="{f(x1 - x0)}" height="2" fill="{darken(colour, 0.35)}"/>']
    # Stone courses.
    for k in range(1, 4):
        y = top + (bottom - top) * 0.06 * k
        out.append(f'<path d="M{f(x0)},{f(y)} H{f(x1)}" stroke="{darken(colour, 0.2)}" stroke-width="0.6" opacity="0.7"/>')
    return "\n".join(out)


def scene_viaduct(w, h, seed, light):
    rnd = Rand(seed)
    horizon = h * rnd.uniform(0.45, 0.55)
    out = [sky(w, h, horizon, light, seed, moon=(w * 0.2, h * 0.15, min(w, h) * 0.06) if light == "night" else None)]
    out.append(mountains(w, horizon, h * 0.25, seed + 1, light))
    out.append(mountains(w, horizon + h * 0.08, h * 0.16, seed + 2, light, far=False))
    out.append(snow_ground(w, h, horizon + h * 0.18, light, seed + 3, amp=8))
    # A frozen river in the valley.
    ry = h * 0.86
    out.append(f'<path d="M{f(-5)},{f(ry)} Q{f(w * 0.5)},{f(ry - h * 0.05)} {f(w + 5)},{f(ry + h * 0.02)} L{f(w + 5)},{f(h + 5)} L{f(-5)},{f(h + 5)} Z" '
               f'fill="{mix(SKIES[light]["low"], "#9ec3e6", 0.6)}" opacity="0.9"/>')
    top = h * rnd.uniform(0.58, 0.66)
    out.append(viaduct(-10, w + 10, top, h * 0.93, max(3, int(w / 60)), rnd.choice(["#8a7a8e", "#7a6e7e", "#9a8474"])))
    s = min(w, h) / 200 * rnd.uniform(0.95, 1.2)
    out.append(train(w * rnd.uniform(0.55, 0.75), top - 2, s, 3, seed, facing=rnd.choice([1, -1])))
    for i in range(3):
        out.append(pine(w * rnd.uniform(0, 1), h + 3, h * rnd.uniform(0.18, 0.28), seed=seed + i, lights=0))
    out.append(falling_snow(w, h, seed + 5, int(w * h / 700)))
    return "\n".join(out)


def scene_skaters(w, h, seed, light):
    rnd = Rand(seed)
    horizon = h * rnd.uniform(0.4, 0.5)
    out = [sky(w, h, horizon, light, seed)]
    out.append(mountains(w, horizon, h * 0.14, seed + 1, light))
    out.append(snow_ground(w, h, horizon + h * 0.02, light, seed + 2, amp=4))
    for i in range(int(w / 14)):
        out.append(pine(w * i / int(w / 14) + rnd.uniform(-4, 4), horizon + h * 0.1, h * rnd.uniform(0.12, 0.2),
                        fill=darken(C["holly2"], 0.2), seed=seed + i))
    # The pond: ice with a sheen and skate marks.
    cy, rx, ry = h * 0.7, w * 0.62, h * 0.17
    ice = uid("ice")
    out.append(defs(lin(ice, [(0, lighten(SKIES[light]["low"], 0.3)), (1, mix(SKIES[light]["mid"], "#bcd7f0", 0.6))])))
    out.append(f'<ellipse cx="{f(w / 2)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" fill="url(#{ice})" stroke="#f4f8ff" stroke-width="3"/>')
    for k in range(5):
        out.append(f'<ellipse cx="{f(w / 2 + rnd.uniform(-20, 20))}" cy="{f(cy + rnd.uniform(-8, 8))}" rx="{f(rx * rnd.uniform(0.3, 0.7))}" '
                   f'ry="{f(ry * rnd.uniform(0.25, 0.6))}" fill="none" stroke="#ffffff" stroke-width="0.6" opacity="0.5"/>')
    out.append(glow(w / 2, cy - ry * 0.3, rx * 0.8, SKIES[light]["glow"], 0.25))
    # Lanterns on a string across the top of the pond.
    y0 = horizon + h * 0.1
    d = f"M{f(-5)},{f(y0)} Q{f(w / 2)},{f(y0 + h * 0.08)} {f(w + 5)},{f(y0)}"
    out.append(f'<path d="{d}" stroke="#1a1f33" stroke-width="0.8" fill="none"/>')
    for i in range(1, 8):
        t = i / 8
        lx = (1 - t) ** 2 * -5 + 2 * (1 - t) * t * (w / 2) + t * t * (w + 5)
        ly = (1 - t) ** 2 * y0 + 2 * (1 - t) * t * (y0 + h * 0.08) + t * t * y0
        colour = ["#ff7060", "#ffd77a", "#7fe08a", "#ffd77a"][i % 4]
        out.append(glow(lx, ly + 3, 8, colour, 0.6))
        out.append(f'<ellipse cx="{f(lx)}" cy="{f(ly + 3)}" rx="2.6" ry="3.4" fill="{colour}" stroke="#1a1f33" stroke-width="0.6"/>')
    n = rnd.randint(3, 5)
    for i in range(n):
        px = w * (0.15 + 0.7 * i / max(1, n - 1)) + rnd.uniform(-8, 8)
        py = cy + rnd.uniform(-ry * 0.5, ry * 0.6)
        ph = min(w, h) * rnd.uniform(0.2, 0.26) * (0.8 + 0.4 * (py - cy + ry) / (2 * ry))
        out.append(f'<ellipse cx="{f(px)}" cy="{f(py + 1)}" rx="{f(ph * 0.25)}" ry="{f(ph * 0.06)}" fill="#000000" opacity="0.18"/>')
        out.append(person(px, py, ph, rnd.choice([C["berry"], "#3c5a9a", C["holly"], C["gold2"], "#7a3a8a"]),
                          rnd.choice([C["gold1"], C["snow"], C["berry1"]]), seed + i, pose=rnd.uniform(-0.6, 0.6)))
    if rnd.random() < 0.5:
        out.append(snowman(w * rnd.choice([0.12, 0.88]), cy - ry * 0.9, min(w, h) * 0.3, seed + 3))
    out.append(pine(w * 0.02, h + 5, h * 0.32, seed=seed + 9, lights=8))
    out.append(pine(w * 0.98, h + 5, h * 0.28, seed=seed + 8, lights=8))
    out.append(falling_snow(w, h, seed + 4, int(w * h / 600)))
    return "\n".join(out)


def stall(x, ground, w, h, seed):
    rnd = Rand(seed)
    stripe = rnd.choice([(C["berry"], "#f4f8ff"), (C["holly"], "#f4f8ff"), (C["gold2"], C["berry2"]), ("#3c5a9a", "#f4f8ff")])
    out = [f'<rect x="{f(x)}" y="{f(ground - h)}" width="{f(w)}" height="{f(h)}" fill="#6a4a32" stroke="{C["ink"]}" stroke-width="0.8"/>',
           glow(x + w / 2, ground - h * 0.55, w * 0.7, "#ffc860", 0.55),
           f'<rect x="{f(x + w * 0.08)}" y="{f(ground - h * 0.85)}" width="{f(w * 0.84)}" height="{f(h * 0.5)}" fill="#ffd98a"/>']
    # Wares on the counter.
    for k in range(int(w / 6)):
        cx = x + w * 0.12 + k * 6
        out.append(f'<circle cx="{f(cx)}" cy="{f(ground - h * 0.4)}" r="2.2" fill="{rnd.choice([C["berry1"], C["gold"], C["holly1"], "#f4f8ff"])}" stroke="{C["ink"]}" stroke-width="0.4"/>')
    out.append(f'<rect x="{f(x - 2)}" y="{f(ground - h * 0.35)}" width="{f(w + 4)}" height="{f(h * 0.1)}" fill="#8a5a3a" stroke="{C["ink"]}" stroke-width="0.7"/>')
    # Striped awning with a scalloped edge and snow on top.
    n = max(3, int(w / 7))
    sw = (w + 8) / n
    for k in range(n):
        out.append(f'<path d="M{f(x - 4 + k * sw)},{f(ground - h - 2)} L{f(x + w / 2)},{f(ground - h - h * 0.45)} L{f(x - 4 + (k + 1) * sw)},{f(ground - h - 2)} Z" '
                   f'fill="{stripe[k % 2]}"/>')
        out.append(f'<path d="M{f(x - 4 + k * sw)},{f(ground - h - 2)} A{f(sw / 2)},{f(sw / 2.5)} 0 0 0 {f(x - 4 + (k + 1) * sw)},{f(ground - h - 2)} Z" fill="{stripe[k % 2]}" stroke="{C["ink"]}" stroke-width="0.4"/>')
    out.append(f'<path d="M{f(x - 4)},{f(ground - h - 2)} L{f(x + w / 2)},{f(ground - h - h * 0.45)} L{f(x + w + 4)},{f(ground - h - 2)}" fill="none" stroke="{C["ink"]}" stroke-width="0.8"/>')
    out.append(f'<path d="M{f(x + w * 0.15)},{f(ground - h - h * 0.12)} L{f(x + w / 2)},{f(ground - h - h * 0.47)} L{f(x + w * 0.85)},{f(ground - h - h * 0.12)} '
               f'L{f(x + w / 2)},{f(ground - h - h * 0.33)} Z" fill="#f4f8ff" opacity="0.95"/>')
    return "\n".join(out)


def big_tree(x, ground, h, seed):
    rnd = Rand(seed)
    out = [glow(x, ground - h * 0.45, h * 0.75, "#ffd77a", 0.35), pine(x, ground, h, fill=C["holly"], snow=True, seed=seed, lights=int(h * 0.22))]
    out.append(f'<path d="{star_path(x, ground - h * 0.98, h * 0.07, h * 0.03)}" fill="{C["gold1"]}" stroke="{C["gold2"]}" stroke-width="0.8"/>')
    out.append(glow(x, ground - h * 0.98, h * 0.18, "#fff1c2", 0.8))
    for _ in range(int(h * 0.06)):
        by = rnd.uniform(ground - h * 0.72, ground - h * 0.18)
        span = h * 0.24 * (by - (ground - h)) / h
        bx = x + rnd.uniform(-span, span)
        out.append(f'<circle cx="{f(bx)}" cy="{f(by)}" r="{f(h * 0.018 + 0.6)}" fill="{rnd.choice([C["berry1"], C["gold"], "#5aa0ff"])}" stroke="{C["ink"]}" stroke-width="0.5"/>')
    # A garland winding down the tree.
    for k in range(3):
        y0 = ground - h * (0.7 - k * 0.2)
        hw = h * 0.12 * (1 + k * 0.55)
        out.append(f'<path d="M{f(x - hw)},{f(y0)} Q{f(x)},{f(y0 + h * 0.08)} {f(x + hw)},{f(y0 - h * 0.02)}" stroke="{C["gold1"]}" stroke-width="{f(h * 0.012 + 0.4)}" fill="none" opacity="0.9"/>')
    return "\n".join(out)


def string_lights(w, y, sag, seed, n=12):
    rnd = Rand(seed)
    d = f"M{f(-5)},{f(y)} Q{f(w / 2)},{f(y + sag)} {f(w + 5)},{f(y)}"
    out = [f'<path d="{d}" stroke="#1a1f33" stroke-width="0.8" fill="none"/>']
    for i in range(1, n):
        t = i / n
        lx = (1 - t) ** 2 * -5 + 2 * (1 - t) * t * (w / 2) + t * t * (w + 5)
        ly = (1 - t) ** 2 * y + 2 * (1 - t) * t * (y + sag) + t * t * y
        colour = rnd.choice(["#ff6a6a", "#ffd77a", "#8af09a", "#8ac8ff"])
        out.append(glow(lx, ly + 2, 6, colour, 0.7))
        out.append(f'<circle cx="{f(lx)}" cy="{f(ly + 2)}" r="1.8" fill="{colour}"/>')
    return "\n".join(out)


def scene_market(w, h, seed, light):
    rnd = Rand(seed)
    horizon = h * 0.55
    out = [sky(w, h, horizon, light, seed)]
    from svgkit import town
    out.append(f'<g>{town(-10, w + 10, horizon + h * 0.05, seed + 3, height=h * 0.22)}</g>')
    out.append(snow_ground(w, h, horizon + h * 0.05, light, seed + 4, amp=2))
    tx = w * rnd.uniform(0.4, 0.6)
    out.append(big_tree(tx, h * 0.8, h * 0.55, seed))
    sw = min(w, h) * 0.32
    x = -sw * rnd.uniform(0.1, 0.4)
    k = 0
    while x < w:
        if abs(x + sw / 2 - tx) > sw * 0.55:
            out.append(stall(x, h * 0.88, sw, sw * 0.6, seed + 20 + k))
        x += sw + 6
        k += 1
    out.append(string_lights(w, h * 0.08, h * 0.1, seed + 1, 14))
    out.append(string_lights(w, h * 0.2, h * 0.08, seed + 2, 10))
    for i in range(rnd.randint(3, 6)):
        out.append(person(rnd.uniform(0.05, 0.95) * w, h * rnd.uniform(0.92, 0.99), h * rnd.uniform(0.11, 0.15),
                          rnd.choice([C["berry"], "#3c5a9a", C["holly"], "#6a4a8a", C["gold2"]]), rnd.choice([C["gold1"], C["snow"], C["berry1"]]), seed + 30 + i))
    out.append(falling_snow(w, h, seed + 7))
    return "\n".join(out)


def scene_forest(w, h, seed, light):
    rnd = Rand(seed)
    horizon = h * rnd.uniform(0.5, 0.62)
    out = [sky(w, h, horizon, light, seed, moon=(w * rnd.uniform(0.25, 0.75), h * 0.16, min(w, h) * 0.08) if light in ("night", "dusk") else None)]
    out.append(mountains(w, horizon - h * 0.02, h * 0.16, seed + 1, light))
    s = SKIES[light]
    for layer in range(3):
        base = horizon + h * (0.02 + layer * 0.07)
        fill = mix(darken(C["holly2"], 0.35), s["far"], 0.65 - layer * 0.3)
        out.append(snow_ground(w, h, base, light, seed + 10 + layer, amp=3))
        count = int(w / (16 - layer * 3))
        for i in range(count):
            th = h * (0.1 + layer * 0.07) * rnd.uniform(0.75, 1.25)
            out.append(pine(w * (i + rnd.uniform(0, 1)) / count, base + 2, th, fill=fill, seed=seed + layer * 50 + i))
        out.append(f'<rect x="0" y="{f(base - h * 0.1)}" width="{f(w)}" height="{f(h * 0.14)}" fill="{s["low"]}" opacity="0.12"/>')
    ground = horizon + h * 0.24
    out.append(snow_ground(w, h, ground, light, seed + 20, amp=4))
    n = rnd.randint(2, 3)
    for i in range(n):
        dh = min(w, h) * rnd.uniform(0.26, 0.34)
        dx = w * (0.28 + 0.44 * i / max(1, n - 1)) + rnd.uniform(-6, 6)
        dy = ground + (h - ground) * rnd.uniform(0.3, 0.62)
        out.append(f'<ellipse cx="{f(dx)}" cy="{f(dy)}" rx="{f(dh * 0.6)}" ry="{f(dh * 0.07)}" fill="#1a2444" opacity="0.25"/>')
        out.append(deer(dx, dy, dh, facing=rnd.choice([1, -1]), antlers=(i != 1)))
    out.append(pine(w * 0.02, h + 6, min(h * 0.42, w * 0.6), fill=darken(C["holly2"], 0.3), seed=seed + 90))
    out.append(pine(w * 0.98, h + 6, min(h * 0.36, w * 0.5), fill=darken(C["holly2"], 0.3), seed=seed + 91))
    out.append(falling_snow(w, h, seed + 8, int(w * h / 520)))
    return "\n".join(out)


def boat(x, water, s, seed):
    rnd = Rand(seed)
    hull = rnd.choice([C["berry"], "#2f5a8a", C["holly"], "#f4f8ff"])
    out = [f'<path d="M{f(x - 22 * s)},{f(water - 6 * s)} L{f(x + 22 * s)},{f(water - 6 * s)} L{f(x + 16 * s)},{f(water + 2 * s)} L{f(x - 16 * s)},{f(water + 2 * s)} Z" '
           f'fill="{hull}" stroke="{C["ink"]}" stroke-width="0.8"/>',
           f'<rect x="{f(x - 8 * s)}" y="{f(water - 14 * s)}" width="{f(14 * s)}" height="{f(8 * s)}" fill="#e8e0d0" stroke="{C["ink"]}" stroke-width="0.6"/>',
           f'<rect x="{f(x - 5 * s)}" y="{f(water - 12 * s)}" width="{f(4 * s)}" height="{f(3 * s)}" fill="#ffd77a"/>',
           f'<path d="M{f(x + 2 * s)},{f(water - 14 * s)} V{f(water - 34 * s)}" stroke="#1a1f33" stroke-width="{f(1.2 * s)}"/>']
    # Light strings from the mast.
    for side in (-1, 1):
        for k in range(1, 5):
            t = k / 5
            lx = x + 2 * s + side * 20 * s * t
            ly = water - 34 * s + 28 * s * t
            out.append(f'<circle cx="{f(lx)}" cy="{f(ly)}" r="{f(1.1 * s)}" fill="{["#ff6a6a", "#ffd77a", "#8af09a", "#8ac8ff"][k % 4]}"/>')
    return "\n".join(out)


def scene_harbour(w, h, seed, light):
    rnd = Rand(seed)
    horizon = h * rnd.uniform(0.5, 0.58)
    out = [sky(w, h, horizon, light, seed, moon=(w * 0.75, h * 0.14, min(w, h) * 0.06) if light == "night" else None)]
    out.append(mountains(w, horizon, h * 0.12, seed + 1, light))
    s = SKIES[light]
    wg = uid("water")
    out.append(defs(lin(wg, [(0, mix(s["low"], s["mid"], 0.3)), (1, darken(s["top"], 0.2))])))
    out.append(f'<rect x="0" y="{f(horizon)}" width="{f(w)}" height="{f(h - horizon + 2)}" fill="url(#{wg})"/>')
    # The quay: houses along the far side, lit, with their reflections.
    quay = horizon + h * 0.02
    x = -5
    i = 0
    row = []
    while x < w:
        hw = rnd.uniform(16, 26)
        hh = rnd.uniform(18, 32) * min(1.0, h / 200)
        row.append(house(x, quay, hw, hh, seed + 40 + i, lit=0.9))
        x += hw + 1
        i += 1
    houses = "\n".join(row)
    out.append(houses)
    out.append(f'<rect x="-5" y="{f(quay)}" width="{f(w + 10)}" height="3" fill="#3a3448"/>')
    out.append(f'<g transform="translate(0,{f(2 * quay + 3)}) scale(1,-1)" opacity="0.35">{houses}</g>')
    # Lighthouse on a point.
    lx = w * rnd.choice([0.12, 0.85])
    lh = h * 0.3
    out.append(f'<path d="M{f(lx - 6)},{f(quay)} L{f(lx - 4)},{f(quay - lh)} L{f(lx + 4)},{f(quay - lh)} L{f(lx + 6)},{f(quay)} Z" fill="#f4f8ff" stroke="{C["ink"]}" stroke-width="0.8"/>')
    for k in range(3):
        y = quay - lh * (0.2 + k * 0.28)
        out.append(f'<rect x="{f(lx - 5.5 + k * 0.6)}" y="{f(y)}" width="{f(11 - k * 1.2)}" height="{f(lh * 0.1)}" fill="{C["berry"]}"/>')
    out.append(glow(lx, quay - lh - 4, lh * 0.8, "#fff1a0", 0.7))
    beam = uid("beam")
    side = 1 if lx < w / 2 else -1
    out.append(defs(lin(beam, [(0, "#fff6c0", 0.55), (1, "#fff6c0", 0)], 0, 0, 1 if side > 0 else 0, 0) if side > 0 else
                    lin(beam, [(0, "#fff6c0", 0), (1, "#fff6c0", 0.55)], 0, 0, 1, 0)))
    ex = lx + side * w * 0.9
    out.append(f'<path d="M{f(lx)},{f(quay - lh - 4)} L{f(ex)},{f(quay - lh - h * 0.12)} L{f(ex)},{f(quay - lh + h * 0.06)} Z" fill="url(#{beam})"/>')
    out.append(f'<rect x="{f(lx - 5)}" y="{f(quay - lh - 9)}" width="10" height="7" fill="#fff1a0" stroke="{C["ink"]}" stroke-width="0.7"/>')
    out.append(f'<path d="M{f(lx - 6)},{f(quay - lh - 9)} L{f(lx)},{f(quay - lh - 15)} L{f(lx + 6)},{f(quay - lh - 9)} Z" fill="{C["berry2"]}"/>')
    # Reflections of the lights as wavering streaks.
    for k in range(int(w / 6)):
        rx = rnd.uniform(0, w)
        ry = rnd.uniform(quay + 6, h)
        out.append(f'<rect x="{f(rx)}" y="{f(ry)}" width="{f(rnd.uniform(4, 12))}" height="0.9" fill="{rnd.choice(["#ffd77a", "#ffe9b0", "#ffffff"])}" opacity="{f(rnd.uniform(0.2, 0.6))}"/>')
    sc = min(w, h) / 160
    for k in range(rnd.randint(2, 3)):
        bx = w * (0.25 + 0.5 * k / 2) + rnd.uniform(-15, 15)
        by = h * rnd.uniform(0.78, 0.92)
        out.append(boat(bx, by, sc * rnd.uniform(0.8, 1.1), seed + k))
    out.append(falling_snow(w, h, seed + 9, int(w * h / 800)))
    return "\n".join(out)


def scene_station(w, h, seed, light):
    rnd = Rand(seed)
    horizon = h * rnd.uniform(0.42, 0.5)
    out = [sky(w, h, horizon, light, seed)]
    out.append(mountains(w, horizon + h * 0.05, h * 0.3, seed + 1, light))
    out.append(mountains(w, horizon + h * 0.12, h * 0.18, seed + 2, light, far=False))
    out.append(snow_ground(w, h, horizon + h * 0.2, light, seed + 3, amp=5))
    for i in range(int(w / 25)):
        out.append(pine(rnd.uniform(0, w), horizon + h * 0.26, h * rnd.uniform(0.1, 0.16), fill=darken(C["holly2"], 0.2), seed=seed + i))
    # The station house with a clock gable.
    sx = w * rnd.uniform(0.12, 0.3)
    sw = min(w * 0.62, h * 0.8)
    sh = sw * 0.42
    ground = h * 0.78
    wall = rnd.choice(["#8a4a3a", "#6a5a8a", "#8a7a4a"])
    out.append(house(sx, ground, sw, sh, seed + 5, wall=wall, roof="#3a2a3a", lit=0.95, pane=sw / 7, door=True))
    cx, cy = sx + sw / 2, ground - sh - sw * 0.2
    out.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(sw * 0.08)}" fill="#fff6dc" stroke="{C["ink"]}" stroke-width="1"/>')
    a = rnd.uniform(0, 6.28)
    out.append(f'<path d="M{f(cx)},{f(cy)} L{f(cx + math.cos(a) * sw * 0.05)},{f(cy + math.sin(a) * sw * 0.05)} M{f(cx)},{f(cy)} L{f(cx)},{f(cy - sw * 0.065)}" stroke="{C["ink"]}" stroke-width="1.1" stroke-linecap="round"/>')
    # Platform, rails and a train waiting.
    out.append(f'<rect x="-5" y="{f(ground)}" width="{f(w + 10)}" height="{f(h * 0.05)}" fill="#6a6478" stroke="{C["ink"]}" stroke-width="0.8"/>')
    out.append(f'<rect x="-5" y="{f(ground - 1.5)}" width="{f(w + 10)}" height="2" fill="#f4f8ff"/>')
    rail = h * 0.93
    out.append(f'<rect x="-5" y="{f(rail)}" width="{f(w + 10)}" height="{f(h - rail + 5)}" fill="#e6ecf6"/>')
    for k in range(int(w / 10) + 2):
        out.append(f'<rect x="{f(k * 10 - 3)}" y="{f(rail)}" width="5" height="4" fill="#5a4a3a"/>')
    out.append(f'<rect x="-5" y="{f(rail - 1)}" width="{f(w + 10)}" height="1.6" fill="#4a4f66"/>')
    s = min(w, h) / 210
    out.append(train(w * rnd.uniform(0.5, 0.8), rail, s, 3, seed + 6))
    for k in range(2):
        out.append(lamp(w * (0.08 + 0.84 * k), ground, h * 0.2))
    out.append(falling_snow(w, h, seed + 7))
    return "\n".join(out)


def toy(x, y, s, kind, seed):
    rnd = Rand(seed)
    c1 = rnd.choice([C["berry1"], C["holly1"], C["gold"], "#4a7ad0"])
    c2 = rnd.choice([C["snow"], C["gold1"], C["berry"]])
    if kind == "drum":
        return (f'<rect x="{f(x - 7 * s)}" y="{f(y - 11 * s)}" width="{f(14 * s)}" height="{f(11 * s)}" fill="{c1}" stroke="{C["ink"]}" stroke-width="0.7"/>'
                f'<ellipse cx="{f(x)}" cy="{f(y - 11 * s)}" rx="{f(7 * s)}" ry="{f(2.4 * s)}" fill="#f4e8d0" stroke="{C["ink"]}" stroke-width="0.7"/>'
                f'<path d="M{f(x - 7 * s)},{f(y - 9 * s)} L{f(x - 3 * s)},{f(y - 2 * s)} L{f(x + 1 * s)},{f(y - 9 * s)} L{f(x + 5 * s)},{f(y - 2 * s)}" stroke="{c2}" stroke-width="0.9" fill="none"/>')
    if kind == "bear":
        fur = rnd.choice(["#a0703a", "#c08a4a", "#8a5a3a"])
        return (f'<circle cx="{f(x)}" cy="{f(y - 6 * s)}" r="{f(6 * s)}" fill="{fur}" stroke="{C["ink"]}" stroke-width="0.7"/>'
                f'<circle cx="{f(x)}" cy="{f(y - 15 * s)}" r="{f(4.5 * s)}" fill="{fur}" stroke="{C["ink"]}" stroke-width="0.7"/>'
                f'<circle cx="{f(x - 3.5 * s)}" cy="{f(y - 19 * s)}" r="{f(1.8 * s)}" fill="{fur}" stroke="{C["ink"]}" stroke-width="0.6"/>'
                f'<circle cx="{f(x + 3.5 * s)}" cy="{f(y - 19 * s)}" r="{f(1.8 * s)}" fill="{fur}" stroke="{C["ink"]}" stroke-width="0.6"/>'
                f'<circle cx="{f(x - 1.5 * s)}" cy="{f(y - 15.5 * s)}" r="{f(0.6 * s)}" fill="{C["ink"]}"/><circle cx="{f(x + 1.5 * s)}" cy="{f(y - 15.5 * s)}" r="{f(0.6 * s)}" fill="{C["ink"]}"/>'
                f'<path d="M{f(x - 3 * s)},{f(y - 11 * s)} L{f(x + 3 * s)},{f(y - 11 * s)}" stroke="{c1}" stroke-width="{f(1.8 * s)}"/>')
    if kind == "blocks":
        out = []
        for k, (dx, dy) in enumerate([(-5, 0), (5, 0), (0, -9)]):
            col = [C["berry1"], "#4a7ad0", C["gold"]][(k + seed) % 3]
            out.append(f'<rect x="{f(x + dx * s - 4.5 * s)}" y="{f(y + dy * s - 9 * s)}" width="{f(9 * s)}" height="{f(9 * s)}" fill="{col}" stroke="{C["ink"]}" stroke-width="0.7"/>')
            out.append(f'<text x="{f(x + dx * s)}" y="{f(y + dy * s - 2.5 * s)}" font-family="DejaVu Sans" font-weight="bold" font-size="{f(6 * s)}" text-anchor="middle" fill="#f4f8ff">{"ABC"[k]}</text>')
        return "".join(out)
    if kind == "soldier":
        return (f'<rect x="{f(x - 3 * s)}" y="{f(y - 14 * s)}" width="{f(6 * s)}" height="{f(9 * s)}" fill="{C["berry"]}" stroke="{C["ink"]}" stroke-width="0.6"/>'
                f'<rect x="{f(x - 3 * s)}" y="{f(y - 5 * s)}" width="{f(6 * s)}" height="{f(5 * s)}" fill="#2a3a7a" stroke="{C["ink"]}" stroke-width="0.6"/>'
                f'<circle cx="{f(x)}" cy="{f(y - 16.5 * s)}" r="{f(2.5 * s)}" fill="#f2c9a8" stroke="{C["ink"]}" stroke-width="0.5"/>'
                f'<rect x="{f(x - 2.6 * s)}" y="{f(y - 24 * s)}" width="{f(5.2 * s)}" height="{f(6 * s)}" fill="{C["ink"]}"/>'
                f'<rect x="{f(x - 3 * s)}" y="{f(y - 11 * s)}" width="{f(6 * s)}" height="{f(1.2 * s)}" fill="{C["gold1"]}"/>')
    # a small engine
    return (f'<rect x="{f(x - 9 * s)}" y="{f(y - 11 * s)}" width="{f(7 * s)}" height="{f(8 * s)}" fill="{c1}" stroke="{C["ink"]}" stroke-width="0.6"/>'
            f'<rect x="{f(x - 3 * s)}" y="{f(y - 8 * s)}" width="{f(12 * s)}" height="{f(5 * s)}" rx="{f(2 * s)}" fill="{c2}" stroke="{C["ink"]}" stroke-width="0.6"/>'
            f'<rect x="{f(x + 5 * s)}" y="{f(y - 12 * s)}" width="{f(2.5 * s)}" height="{f(4 * s)}" fill="{C["ink"]}"/>'
            f'<circle cx="{f(x - 6 * s)}" cy="{f(y - 2 * s)}" r="{f(2 * s)}" fill="{C["ink"]}"/><circle cx="{f(x + 5 * s)}" cy="{f(y - 2 * s)}" r="{f(2 * s)}" fill="{C["ink"]}"/>')


def scene_workshop(w, h, seed, light):
    rnd = Rand(seed)
    wall = uid("wall")
    out = [defs(lin(wall, [(0, "#5a3a2a"), (1, "#3a2418")]))]
    out.append(f'<rect x="0" y="0" width="{f(w)}" height="{f(h)}" fill="url(#{wall})"/>')
    for k in range(int(w / 12) + 1):
        out.append(f'<path d="M{f(k * 12)},0 V{f(h)}" stroke="#2a180e" stroke-width="0.8" opacity="0.6"/>')
    # A window on the snowy night.
    ww, wh = min(w, h) * 0.5, min(w, h) * 0.5
    wx, wy = (w - ww) * rnd.uniform(0.2, 0.8), h * 0.08
    out.append(f'<g><clipPath id="{wall}c"><rect x="{f(wx)}" y="{f(wy)}" width="{f(ww)}" height="{f(wh)}"/></clipPath>'
               f'<g clip-path="url(#{wall}c)"><g transform="translate({f(wx)},{f(wy)})">'
               f'{sky(ww, wh, wh * 0.75, light if light != "day" else "dusk", seed + 1, moon=(ww * 0.7, wh * 0.25, ww * 0.08))}'
               f'{snow_ground(ww, wh, wh * 0.75, "night", seed + 2, amp=3)}'
               f'{pine(ww * 0.25, wh + 2, wh * 0.45, seed=seed)}{falling_snow(ww, wh, seed + 3, 30)}</g></g></g>')
    out.append(f'<rect x="{f(wx)}" y="{f(wy)}" width="{f(ww)}" height="{f(wh)}" fill="none" stroke="#2a180e" stroke-width="4"/>')
    out.append(f'<path d="M{f(wx + ww / 2)},{f(wy)} V{f(wy + wh)} M{f(wx)},{f(wy + wh / 2)} H{f(wx + ww)}" stroke="#2a180e" stroke-width="2.5"/>')
    out.append(f'<path d="M{f(wx - 2)},{f(wy + wh + 2)} H{f(wx + ww + 2)}" stroke="#f4f8ff" stroke-width="3"/>')
    from svgkit import holly
    out.append(holly(wx + ww / 2, wy - 2, min(w, h) / 140))
    # Shelves of toys.
    kinds = ["drum", "bear", "blocks", "soldier", "engine"]
    shelf_y = [wy + wh + h * 0.12, wy + wh + h * 0.26] if h > w else [h * 0.45]
    s = min(w, h) / 110
    for sy in shelf_y:
        out.append(f'<rect x="2" y="{f(sy)}" width="{f(w - 4)}" height="4" fill="#8a5a36" stroke="#2a180e" stroke-width="0.8"/>')
        x = 12
        while x < w - 10:
            if not (h <= w and wx - 8 < x < wx + ww + 8):
                out.append(toy(x, sy, s, rnd.choice(kinds), seed + int(x)))
            x += 22 * s
    # The bench with a half-painted train and tools, lit by a lamp.
    by = h * 0.78
    out.append(glow(w * 0.5, by - h * 0.05, min(w, h) * 0.6, "#ffc860", 0.45))
    out.append(f'<rect x="-5" y="{f(by)}" width="{f(w + 10)}" height="{f(h - by + 5)}" fill="#7a4a2a" stroke="#2a180e" stroke-width="1"/>')
    out.append(f'<rect x="-5" y="{f(by)}" width="{f(w + 10)}" height="3" fill="#a06a3a"/>')
    out.append(toy(w * 0.5, by, s * 1.8, "engine", seed + 5))
    out.append(toy(w * 0.22, by, s * 1.3, rnd.choice(["bear", "drum"]), seed + 6))
    out.append(f'<path d="M{f(w * 0.78)},{f(by - 1)} l{f(8 * s)},{f(-2 * s)} l{f(1 * s)},{f(1.5 * s)} Z" fill="#c0c0c8" stroke="{C["ink"]}" stroke-width="0.5"/>')
    out.append(f'<rect x="{f(w * 0.72)}" y="{f(by - 3 * s)}" width="{f(7 * s)}" height="{f(3 * s)}" fill="#6a3a1a" stroke="{C["ink"]}" stroke-width="0.5"/>')
    # Paper chains along the top.
    out.append(string_lights(w, 4, h * 0.05, seed + 9, 10))
    return "\n".join(out)


def candle(x, base, h, colour):
    return "\n".join([
        f'<rect x="{f(x - h * 0.12)}" y="{f(base - h)}" width="{f(h * 0.24)}" height="{f(h)}" fill="{colour}" stroke="{C["ink"]}" stroke-width="0.7"/>',
        f'<rect x="{f(x - h * 0.12)}" y="{f(base - h)}" width="{f(h * 0.07)}" height="{f(h)}" fill="#ffffff" opacity="0.3"/>',
        glow(x, base - h - h * 0.15, h * 0.9, "#ffc860", 0.6),
        f'<path d="M{f(x)},{f(base - h - h * 0.32)} Q{f(x + h * 0.08)},{f(base - h - h * 0.1)} {f(x)},{f(base - h - 1)} Q{f(x - h * 0.08)},{f(base - h - h * 0.1)} {f(x)},{f(base - h - h * 0.32)} Z" fill="#ffe9a0"/>',
    ])


def ornament(x, y, r, colour, seed):
    rnd = Rand(seed)
    g = uid("orn")
    return "\n".join([
        f'<path d="M{f(x)},{f(y - r - 1)} V-5" stroke="#c9a24a" stroke-width="0.7"/>',
        defs(rad(g, [(0, lighten(colour, 0.5)), (0.5, colour), (1, darken(colour, 0.45))], 0.35, 0.35, 0.7)),
        f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(r)}" fill="url(#{g})" stroke="{C["ink"]}" stroke-width="0.7"/>',
        f'<rect x="{f(x - r * 0.3)}" y="{f(y - r - r * 0.3)}" width="{f(r * 0.6)}" height="{f(r * 0.35)}" fill="{C["gold"]}" stroke="{C["ink"]}" stroke-width="0.5"/>',
        f'<path d="M{f(x - r)},{f(y)} Q{f(x)},{f(y + r * rnd.uniform(0.2, 0.5))} {f(x + r)},{f(y)}" stroke="{C["gold1"]}" stroke-width="{f(r * 0.18)}" fill="none"/>',
        sparkle(x - r * 0.4, y - r * 0.4, r * 0.35, "#ffffff", 0.9),
    ])


def present(x, base, w, h, colour, ribbon):
    return "\n".join([
        f'<rect x="{f(x)}" y="{f(base - h)}" width="{f(w)}" height="{f(h)}" fill="{colour}" stroke="{C["ink"]}" stroke-width="0.8"/>',
        f'<rect x="{f(x + w / 2 - w * 0.08)}" y="{f(base - h)}" width="{f(w * 0.16)}" height="{f(h)}" fill="{ribbon}"/>',
        f'<rect x="{f(x)}" y="{f(base - h * 0.6)}" width="{f(w)}" height="{f(h * 0.14)}" fill="{ribbon}"/>',
        f'<path d="M{f(x + w / 2)},{f(base - h)} q{f(-w * 0.3)},{f(-h * 0.35)} {f(-w * 0.25)},{f(-h * 0.05)} Z M{f(x + w / 2)},{f(base - h)} q{f(w * 0.3)},{f(-h * 0.35)} {f(w * 0.25)},{f(-h * 0.05)} Z" fill="{ribbon}" stroke="{C["ink"]}" stroke-width="0.6"/>',
    ])


def gingerbread_house(x, base, w, seed):
    """A gingerbread house with icing on the roof, a candy door and gumdrops."""
    rnd = Rand(seed)
    h = w * 0.6
    dough, icing = "#b8733a", "#fbf6ee"
    out = [f'<ellipse cx="{f(x + w / 2)}" cy="{f(base)}" rx="{f(w * 0.62)}" ry="{f(w * 0.08)}" fill="#d8d0c0"/>',
           f'<rect x="{f(x)}" y="{f(base - h)}" width="{f(w)}" height="{f(h)}" fill="{dough}" stroke="#5a3218" stroke-width="0.9"/>',
           f'<path d="M{f(x - w * 0.1)},{f(base - h)} L{f(x + w / 2)},{f(base - h - w * 0.45)} L{f(x + w * 1.1)},{f(base - h)} Z" fill="#9a5a2a" stroke="#5a3218" stroke-width="0.9"/>']
    # Icing drips along the roof edges and snow on the ridge.
    n = 7
    for side in (-1, 1):
        for k in range(n + 1):
            t = k / n
            ex = x + w / 2 + side * (w * 0.6) * t
            ey = base - h - w * 0.45 * (1 - t)
            out.append(f'<circle cx="{f(ex)}" cy="{f(ey + w * 0.02)}" r="{f(w * 0.035)}" fill="{icing}"/>')
    out.append(f'<path d="M{f(x - w * 0.1)},{f(base - h)} L{f(x + w / 2)},{f(base - h - w * 0.45)} L{f(x + w * 1.1)},{f(base - h)}" '
               f'fill="none" stroke="{icing}" stroke-width="{f(w * 0.05)}" stroke-linejoin="round"/>')
    dw = w * 0.24
    out.append(f'<path d="{rrect(x + w / 2 - dw / 2, base - h * 0.6, dw, h * 0.6, dw * 0.45)}" fill="{C["berry1"]}" stroke="#5a3218" stroke-width="0.7"/>')
    out.append(f'<path d="M{f(x + w / 2 - dw / 2)},{f(base - h * 0.45)} L{f(x + w / 2 + dw / 2)},{f(base - h * 0.3)} M{f(x + w / 2 - dw / 2)},{f(base - h * 0.2)} L{f(x + w / 2 + dw / 2)},{f(base - h * 0.05)}" stroke="{icing}" stroke-width="{f(w * 0.03)}"/>')
    for wx in (x + w * 0.1, x + w * 0.72):
        out.append(f'<rect x="{f(wx)}" y="{f(base - h * 0.78)}" width="{f(w * 0.18)}" height="{f(w * 0.16)}" fill="#ffd77a" stroke="{icing}" stroke-width="{f(w * 0.025)}"/>')
    for k in range(6):
        gx = x + w * (0.08 + 0.17 * k)
        out.append(f'<circle cx="{f(gx)}" cy="{f(base - w * 0.03)}" r="{f(w * 0.035)}" fill="{rnd.choice([C["berry1"], C["holly1"], C["gold1"], "#5aa0ff"])}"/>')
    out.append(f'<path d="M{f(x + w * 0.68)},{f(base - h - w * 0.2)} v{f(-w * 0.18)} h{f(w * 0.12)} v{f(w * 0.1)}" fill="{dough}" stroke="#5a3218" stroke-width="0.7"/>')
    return "\n".join(out)


def scene_stilllife(w, h, seed, light):
    rnd = Rand(seed)
    base = rnd.choice([("#3a0e1a", "#6a1a2a"), ("#0e2a1a", "#1a4a2e"), ("#101a3a", "#23336a")])
    g = uid("bg")
    out = [defs(rad(g, [(0, base[1]), (1, base[0])], 0.5, 0.4, 0.8)),
           f'<rect x="0" y="0" width="{f(w)}" height="{f(h)}" fill="url(#{g})"/>',
           snowfield(seed, int(w * h / 300), 0, 0, w, h * 0.8, 0.4, 1.2, 0.15, 0.4, "gold3")]
    table = h * 0.8
    out.append(f'<rect x="-5" y="{f(table)}" width="{f(w + 10)}" height="{f(h - table + 5)}" fill="#f4f0e6"/>')
    out.append(f'<rect x="-5" y="{f(table)}" width="{f(w + 10)}" height="3" fill="#d8d0c0"/>')
    # Ornaments hanging from the top.
    n = rnd.randint(3, 5)
    for i in range(n):
        ox = w * (i + 0.5) / n + rnd.uniform(-5, 5)
        oy = h * rnd.uniform(0.12, 0.35)
        out.append(ornament(ox, oy, min(w, h) * rnd.uniform(0.07, 0.1), rnd.choice([C["berry1"], C["gold"], "#3a7ad0", C["holly1"], "#b05ad0"]), seed + i))
    # Candles, presents and holly on the table; some tables have a gingerbread house instead of
    # the small present on the left.
    with_house = w > h or rnd.random() < 0.5
    ch = h * rnd.uniform(0.2, 0.28)
    pw = min(w, h) * 0.3
    if with_house:
        out.append(candle(w * 0.1, table, ch, "#f4ecd8"))
        out.append(candle(w * 0.2, table, ch * 0.7, C["berry1"]))
    else:
        out.append(candle(w * 0.3, table, ch, "#f4ecd8"))
        out.append(candle(w * 0.42, table, ch * 0.7, C["berry1"]))
    out.append(present(w * 0.55, table, pw, pw * 0.75, rnd.choice([C["holly"], C["berry"], "#3a5aa0"]), C["gold1"]))
    out.append(present(w * 0.62, table - pw * 0.75, pw * 0.6, pw * 0.45, rnd.choice([C["gold"], "#f4f8ff"]), C["berry"]))
    if with_house:
        gw = min(w * 0.28, min(w, h) * 0.42)
        out.append(gingerbread_house(w * 0.27, table + (h - table) * 0.3, gw, seed + 9))
    else:
        out.append(present(w * 0.06, table, pw * 0.7, pw * 0.5, rnd.choice([C["berry1"], "#7a3a9a"]), "#f4f8ff"))
    from svgkit import holly
    out.append(holly(w * 0.22, table + (h - table) * 0.45, min(w, h) / 80, rnd.uniform(-15, 15)))
    out.append(holly(w * 0.8, table + (h - table) * 0.5, min(w, h) / 95, rnd.uniform(-15, 15)))
    return "\n".join(out)


def scene_skyline(w, h, seed, light):
    rnd = Rand(seed)
    horizon = h * 0.72
    out = [sky(w, h, horizon, light, seed)]
    # Towers in three depths, windows lit at random.
    for layer in range(3):
        x = -5
        fill = mix("#1a2446", SKIES[light]["far"], 0.55 - layer * 0.25)
        while x < w:
            bw = rnd.uniform(14, 30) * (1 + layer * 0.2)
            bh = h * rnd.uniform(0.2, 0.55) * (1.1 - layer * 0.25)
            top = horizon + layer * h * 0.04 - bh
            out.append(f'<rect x="{f(x)}" y="{f(top)}" width="{f(bw)}" height="{f(bh + h)}" fill="{fill}" stroke="#0a1020" stroke-width="0.6"/>')
            if rnd.random() < 0.3:
                out.append(f'<path d="M{f(x + bw / 2)},{f(top)} V{f(top - bh * 0.18)}" stroke="{fill}" stroke-width="1.6"/>')
                out.append(f'<circle cx="{f(x + bw / 2)}" cy="{f(top - bh * 0.18)}" r="1.4" fill="#ff5050"/>')
            out.append(f'<rect x="{f(x)}" y="{f(top - 2)}" width="{f(bw)}" height="2.5" fill="#eef4ff" opacity="0.85"/>')
            for wy in range(int(top + 4), int(horizon + layer * h * 0.04), 6):
                for wx in range(int(x + 3), int(x + bw - 3), 5):
                    if rnd.random() < 0.35 + layer * 0.1:
                        out.append(f'<rect x="{wx}" y="{wy}" width="2.4" height="3" fill="{rnd.choice(["#ffd77a", "#ffe9b0", "#fff6dc"])}" opacity="{f(rnd.uniform(0.6, 1))}"/>')
            x += bw + rnd.uniform(0, 4)
    out.append(snow_ground(w, h, horizon + h * 0.1, light, seed + 3, amp=2))
    out.append(big_tree(w * rnd.uniform(0.3, 0.7), h * 0.97, h * 0.4, seed + 4))
    out.append(string_lights(w, h * 0.78, h * 0.05, seed + 5, 12))
    for i in range(rnd.randint(2, 4)):
        out.append(person(rnd.uniform(0.05, 0.95) * w, h * rnd.uniform(0.93, 0.99), h * rnd.uniform(0.09, 0.12),
                          rnd.choice([C["berry"], "#3c5a9a", C["holly"], C["gold2"]]), C["snow"], seed + 10 + i))
    out.append(falling_snow(w, h, seed + 6))
    return "\n".join(out)


def sled(x, ground, s, seed):
    rnd = Rand(seed)
    wood = rnd.choice(["#b0402a", "#8a5a36", "#2f6a56"])
    return "\n".join([
        f'<path d="M{f(x - 14 * s)},{f(ground - 1)} H{f(x + 12 * s)} q{f(5 * s)},0 {f(5 * s)},{f(-5 * s)}" stroke="#3a3a48" stroke-width="{f(1.4 * s)}" fill="none" stroke-linecap="round"/>',
        f'<rect x="{f(x - 13 * s)}" y="{f(ground - 6 * s)}" width="{f(24 * s)}" height="{f(3 * s)}" rx="{f(1 * s)}" fill="{wood}" stroke="{C["ink"]}" stroke-width="0.6"/>',
        f'<path d="M{f(x - 10 * s)},{f(ground - 3 * s)} V{f(ground - 1)} M{f(x + 8 * s)},{f(ground - 3 * s)} V{f(ground - 1)}" stroke="#3a3a48" stroke-width="{f(1 * s)}"/>',
    ])


def fence(x0, x1, ground, h):
    out = []
    x = x0
    while x < x1:
        out.append(f'<path d="M{f(x - 2)},{f(ground)} V{f(ground - h + 2)} L{f(x)},{f(ground - h)} L{f(x + 2)},{f(ground - h + 2)} V{f(ground)} Z" fill="#7a5a3a" stroke="{C["ink"]}" stroke-width="0.5"/>')
        out.append(f'<rect x="{f(x - 2.5)}" y="{f(ground - h - 1.5)}" width="5" height="2.5" rx="1" fill="#f4f8ff"/>')
        x += 9
    out.append(f'<rect x="{f(x0 - 3)}" y="{f(ground - h * 0.7)}" width="{f(x1 - x0 + 3)}" height="2" fill="#6a4a2e"/>')
    out.append(f'<rect x="{f(x0 - 3)}" y="{f(ground - h * 0.35)}" width="{f(x1 - x0 + 3)}" height="2" fill="#6a4a2e"/>')
    return "\n".join(out)


def scene_garden(w, h, seed, light):
    rnd = Rand(seed)
    horizon = h * rnd.uniform(0.48, 0.56)
    out = [sky(w, h, horizon, light, seed, moon=(w * rnd.uniform(0.15, 0.4), h * 0.13, min(w, h) * 0.06) if SKIES[light]["stars"] else None)]
    out.append(mountains(w, horizon, h * 0.12, seed + 1, light))
    # A sledging hill on one side, with children going down it.
    side = rnd.choice([-1, 1])
    hx = w * (0.8 if side > 0 else 0.2)
    hill_top = horizon - h * 0.06
    g = uid("hill")
    out.append(defs(lin(g, [(0, lighten(SKIES[light]["snow"], 0.25)), (1, mix(SKIES[light]["snow"], SKIES[light]["mid"], 0.3))])))
    out.append(f'<path d="M{f(hx - w * 0.75)},{f(horizon + h * 0.2)} Q{f(hx - w * 0.15)},{f(hill_top)} {f(hx)},{f(hill_top)} '
               f'Q{f(hx + w * 0.15)},{f(hill_top)} {f(hx + w * 0.75)},{f(horizon + h * 0.2)} Z" fill="url(#{g})"/>')
    for k in range(2):
        t = 0.35 + 0.3 * k
        sx = hx - side * w * 0.5 * t
        sy = hill_top + (horizon + h * 0.2 - hill_top) * t * t * 0.9
        sc = min(w, h) / 120 * (0.7 + 0.2 * k)
        out.append(f'<g transform="rotate({f(side * 14)} {f(sx)} {f(sy)})">{sled(sx, sy, sc, seed + k)}'
                   f'{person(sx, sy - 4 * sc, 22 * sc, rnd.choice([C["berry"], "#3c5a9a", C["holly"]]), C["gold1"], seed + 5 + k, pose=-0.8 * side)}</g>')
    for i in range(int(w / 30)):
        out.append(pine(rnd.uniform(0, w), horizon + h * 0.08, h * rnd.uniform(0.1, 0.16), fill=darken(C["holly2"], 0.15), seed=seed + 20 + i))
    ground = h * 0.8
    out.append(snow_ground(w, h, horizon + h * 0.16, light, seed + 2, amp=5))
    # The cottage, its path lit, the garden fence and the snowmen in front.
    cw = min(w * 0.55, h * 0.7)
    cx = w * 0.5 - cw / 2 + side * -w * 0.12
    out.append(house(cx, ground - h * 0.04, cw, cw * 0.55, seed + 3, lit=0.95, wreath=True, pane=cw / 4.2, door=True))
    out.append(f'<path d="M{f(cx + cw * 0.45)},{f(ground - h * 0.04)} L{f(cx + cw * 0.2)},{f(h + 5)} L{f(cx + cw * 0.8)},{f(h + 5)} L{f(cx + cw * 0.55)},{f(ground - h * 0.04)} Z" fill="#ffe6b0" opacity="0.35"/>')
    out.append(fence(-5, cx + cw * 0.25, ground + h * 0.02, min(w, h) * 0.1))
    out.append(fence(cx + cw * 0.75, w + 5, ground + h * 0.02, min(w, h) * 0.1))
    n = rnd.randint(1, 2)
    for k in range(n):
        out.append(snowman(w * (0.18 + 0.64 * k) if n > 1 else w * (0.25 if side > 0 else 0.75), h * 0.97, min(w, h) * rnd.uniform(0.4, 0.5), seed + 8 + k))
    out.append(lamp(cx + cw * 0.1, ground - h * 0.02, min(w, h) * 0.3))
    out.append(falling_snow(w, h, seed + 9))
    return "\n".join(out)


def flames(cx, base, w, h, seed):
    rnd = Rand(seed)
    out = [glow(cx, base - h * 0.4, max(w, h) * 1.3, "#ff9a3a", 0.7)]
    for k, (colour, scale) in enumerate((("#d8401a", 1.0), ("#ff8a1a", 0.75), ("#ffd24a", 0.5), ("#fff3b0", 0.28))):
        d = f"M{f(cx - w / 2 * scale)},{f(base)}"
        n = 4
        for i in range(n):
            x0 = cx - w / 2 * scale + w * scale * i / n
            tip = base - h * scale * rnd.uniform(0.75, 1.1)
            d += f" Q{f(x0 + w * scale / n * 0.1)},{f(base - h * scale * 0.4)} {f(x0 + w * scale / (2 * n))},{f(tip)}"
            d += f" Q{f(x0 + w * scale / n * 0.9)},{f(base - h * scale * 0.4)} {f(x0 + w * scale / n)},{f(base - h * scale * 0.1)}"
        d += " Z"
        out.append(f'<path d="{d}" fill="{colour}"/>')
    return "\n".join(out)


def stocking(x, y, s, colour, seed):
    return "\n".join([
        f'<path d="M{f(x - 4 * s)},{f(y)} V{f(y + 14 * s)} Q{f(x - 4 * s)},{f(y + 20 * s)} {f(x + 2 * s)},{f(y + 20 * s)} H{f(x + 7 * s)} '
        f'Q{f(x + 10 * s)},{f(y + 20 * s)} {f(x + 10 * s)},{f(y + 17 * s)} Q{f(x + 10 * s)},{f(y + 14 * s)} {f(x + 5 * s)},{f(y + 13 * s)} V{f(y)} Z" '
        f'fill="{colour}" stroke="{C["ink"]}" stroke-width="0.7"/>',
        f'<rect x="{f(x - 5 * s)}" y="{f(y - 1 * s)}" width="{f(11 * s)}" height="{f(4 * s)}" rx="{f(1.5 * s)}" fill="#f4f8ff" stroke="{C["ink"]}" stroke-width="0.6"/>',
        f'<path d="M{f(x - 3 * s)},{f(y + 8 * s)} H{f(x + 4 * s)}" stroke="#f4f8ff" stroke-width="{f(1.2 * s)}" stroke-dasharray="{f(1.5 * s)} {f(1.2 * s)}"/>',
    ])


def scene_fireside(w, h, seed, light):
    rnd = Rand(seed)
    wallc = rnd.choice([("#6a1e2a", "#3e0f18"), ("#1e4a36", "#0f2a1e"), ("#2a3a6a", "#141e3e")])
    g = uid("room")
    out = [defs(lin(g, [(0, wallc[0]), (1, wallc[1])])), f'<rect width="{f(w)}" height="{f(h)}" fill="url(#{g})"/>']
    # Wallpaper: faint stars in rows.
    for yy in range(8, int(h * 0.75), 18):
        for xx in range(6 + (yy // 18 % 2) * 9, int(w), 18):
            out.append(f'<path d="{star_path(xx, yy, 2.4, 1.0)}" fill="#ffffff" opacity="0.07"/>')
    floor = h * 0.82
    out.append(f'<rect x="-5" y="{f(floor)}" width="{f(w + 10)}" height="{f(h - floor + 5)}" fill="#5a3620"/>')
    for k in range(0, int(w) + 20, 22):
        out.append(f'<path d="M{f(k)},{f(floor)} L{f(k - 14)},{f(h)}" stroke="#3a2212" stroke-width="0.8"/>')
    # The fireplace, centred or to one side.
    fw = min(w * (0.8 if w < h else 0.62), h * 0.7)
    fx = (w - fw) * (0.5 if w < h else rnd.uniform(0.1, 0.35))
    fh = fw * 0.85
    top = floor - fh
    stone = "#b8a08a"
    out.append(f'<rect x="{f(fx)}" y="{f(top)}" width="{f(fw)}" height="{f(fh)}" fill="{stone}" stroke="{C["ink"]}" stroke-width="1"/>')
    for r in range(6):
        for c in range(6):
            bx = fx + (c + (r % 2) * 0.5) * fw / 6
            if bx + fw / 6 > fx + fw + 1:
                continue
            out.append(f'<rect x="{f(bx)}" y="{f(top + r * fh / 6)}" width="{f(fw / 6)}" height="{f(fh / 6)}" fill="none" stroke="#8a7460" stroke-width="0.6"/>')
    ow, oh = fw * 0.56, fh * 0.52
    ox, oy = fx + (fw - ow) / 2, floor - oh
    out.append(f'<path d="M{f(ox)},{f(floor)} V{f(oy + ow * 0.25)} A{f(ow / 2)},{f(ow * 0.25)} 0 0 1 {f(ox + ow)},{f(oy + ow * 0.25)} V{f(floor)} Z" fill="#1a0c08"/>')
    out.append(flames(ox + ow / 2, floor - 3, ow * 0.6, oh * 0.7, seed))
    out.append(f'<rect x="{f(ox + ow * 0.2)}" y="{f(floor - 5)}" width="{f(ow * 0.6)}" height="4" rx="2" fill="#6a3a1a" stroke="{C["ink"]}" stroke-width="0.5"/>')
    # The mantel with a garland, candles and the stockings hanging.
    my = top + fh * 0.08
    out.append(f'<rect x="{f(fx - fw * 0.06)}" y="{f(my - 6)}" width="{f(fw * 1.12)}" height="7" fill="#6a3a1a" stroke="{C["ink"]}" stroke-width="0.8"/>')
    gx0, gx1 = fx - fw * 0.04, fx + fw * 1.04
    out.append(f'<path d="M{f(gx0)},{f(my)} Q{f((gx0 + gx1) / 4 + gx0 / 2)},{f(my + fh * 0.12)} {f((gx0 + gx1) / 2)},{f(my + 2)} T{f(gx1)},{f(my)}" '
               f'stroke="{C["holly"]}" stroke-width="{f(fw * 0.05)}" fill="none" stroke-linecap="round"/>')
    for k in range(6):
        out.append(f'<circle cx="{f(gx0 + (gx1 - gx0) * (k + 0.5) / 6)}" cy="{f(my + fh * 0.05 + (k % 2) * 2)}" r="{f(fw * 0.018 + 0.5)}" fill="{[C["berry1"], C["gold1"]][k % 2]}"/>')
    # A wreath above the mantel, and a garland swagged along the top of the wall.
    wr = min(fw * 0.2, (my - 12) * 0.3)
    wy = my - 10 - wr * 1.6 if w < h else my - 10 - wr * 1.3
    out.append(f'<circle cx="{f(fx + fw / 2)}" cy="{f(wy)}" r="{f(wr)}" fill="none" stroke="{C["holly2"]}" stroke-width="{f(wr * 0.55)}"/>')
    out.append(f'<circle cx="{f(fx + fw / 2)}" cy="{f(wy)}" r="{f(wr)}" fill="none" stroke="{C["holly1"]}" stroke-width="{f(wr * 0.3)}" stroke-dasharray="{f(wr * 0.2)} {f(wr * 0.15)}"/>')
    for k in range(8):
        a = k * math.pi / 4 + 0.3
        out.append(f'<circle cx="{f(fx + fw / 2 + math.cos(a) * wr)}" cy="{f(wy + math.sin(a) * wr)}" r="{f(wr * 0.09 + 0.5)}" fill="{C["berry1"]}"/>')
    out.append(f'<path d="M{f(fx + fw / 2 - wr * 0.5)},{f(wy + wr * 0.9)} q{f(wr * 0.5)},{f(-wr * 0.4)} {f(wr)},0 l{f(-wr * 0.3)},{f(wr * 0.7)} M{f(fx + fw / 2)},{f(wy + wr * 0.75)} l{f(-wr * 0.2)},{f(wr * 0.85)}" stroke="{C["berry"]}" stroke-width="{f(wr * 0.18)}" fill="none" stroke-linecap="round"/>')
    out.append(string_lights(w, 3, h * 0.06, seed + 5, 9))
    out.append(candle(fx + fw * 0.12, my - 6, fh * 0.18, "#f4ecd8"))
    out.append(candle(fx + fw * 0.88, my - 6, fh * 0.14, C["berry1"]))
    for k in range(3):
        out.append(stocking(fx + fw * (0.28 + 0.22 * k), my + 2, fw / 75, [C["berry"], C["holly"], "#3a5aa0"][(k + seed) % 3], seed + k))
    # A tree with presents on the other side, and a cat or a rug by the fire.
    if w >= h:
        tx = fx + fw + (w - fx - fw) / 2
        th = min(h * 0.75, (w - fx - fw) * 1.6)
    else:
        tx = w * 0.85
        th = h * 0.3
    if th > 30:
        out.append(big_tree(tx, floor + 2, th, seed + 3))
        pw = th * 0.18
        out.append(present(tx - pw * 1.6, floor + 4, pw, pw * 0.8, C["berry1"], C["gold1"]))
        out.append(present(tx + pw * 0.4, floor + 4, pw * 1.2, pw * 0.6, C["gold"], C["berry"]))
    out.append(f'<ellipse cx="{f(fx + fw / 2)}" cy="{f(floor + (h - floor) * 0.55)}" rx="{f(fw * 0.55)}" ry="{f((h - floor) * 0.3)}" fill="{C["berry2"]}" stroke="{C["gold2"]}" stroke-width="1.5"/>')
    out.append(glow(fx + fw / 2, floor, fw, "#ff9a3a", 0.25))
    return "\n".join(out)


def church(x, ground, w, h, seed, light):
    wall = "#8a7a8e" if light != "day" else "#a09088"
    tw = w * 0.3
    out = [house(x + tw * 0.6, ground, w - tw * 0.6, h * 0.55, seed, wall=wall, roof="#3a2a3a", windows=False)]
    nx = x + tw * 0.6
    for k in range(3):
        wx = nx + (w - tw * 0.6) * (0.2 + 0.28 * k)
        out.append(glow(wx + 3, ground - h * 0.3, 14, "#ffc860", 0.5))
        out.append(f'<path d="M{f(wx)},{f(ground - h * 0.18)} V{f(ground - h * 0.38)} Q{f(wx + 3.5)},{f(ground - h * 0.46)} {f(wx + 7)},{f(ground - h * 0.38)} V{f(ground - h * 0.18)} Z" '
                   f'fill="#ffd77a" stroke="{C["ink"]}" stroke-width="0.6"/>')
    out.append(f'<rect x="{f(x)}" y="{f(ground - h * 0.8)}" width="{f(tw)}" height="{f(h * 0.8)}" fill="{wall}" stroke="{C["ink"]}" stroke-width="0.9"/>')
    out.append(f'<path d="M{f(x - 2)},{f(ground - h * 0.8)} L{f(x + tw / 2)},{f(ground - h * 1.25)} L{f(x + tw + 2)},{f(ground - h * 0.8)} Z" fill="#3a2a3a" stroke="{C["ink"]}" stroke-width="0.9"/>')
    out.append(f'<path d="M{f(x - 3)},{f(ground - h * 0.8 + 1)} L{f(x + tw / 2)},{f(ground - h * 1.26)} L{f(x + tw / 2 + 2)},{f(ground - h * 1.18)} L{f(x + 2)},{f(ground - h * 0.79)} Z" fill="#f4f8ff"/>')
    out.append(f'<path d="M{f(x + tw / 2)},{f(ground - h * 1.25)} V{f(ground - h * 1.38)} M{f(x + tw / 2 - 3)},{f(ground - h * 1.33)} H{f(x + tw / 2 + 3)}" stroke="{C["gold1"]}" stroke-width="1.3"/>')
    out.append(f'<circle cx="{f(x + tw / 2)}" cy="{f(ground - h * 0.62)}" r="{f(tw * 0.22)}" fill="#fff6dc" stroke="{C["ink"]}" stroke-width="0.8"/>')
    out.append(glow(x + tw / 2, ground - h * 0.3, tw, "#ffc860", 0.5))
    out.append(f'<path d="M{f(x + tw * 0.3)},{f(ground)} V{f(ground - h * 0.3)} Q{f(x + tw / 2)},{f(ground - h * 0.4)} {f(x + tw * 0.7)},{f(ground - h * 0.3)} V{f(ground)} Z" fill="#ffd77a" stroke="{C["ink"]}" stroke-width="0.7"/>')
    return "\n".join(out)


def scene_carols(w, h, seed, light):
    rnd = Rand(seed)
    horizon = h * rnd.uniform(0.55, 0.62)
    out = [sky(w, h, horizon, light, seed, moon=(w * rnd.uniform(0.6, 0.85), h * 0.12, min(w, h) * 0.06) if SKIES[light]["stars"] else None)]
    out.append(mountains(w, horizon, h * 0.12, seed + 1, light))
    out.append(snow_ground(w, h, horizon + h * 0.06, light, seed + 2, amp=4))
    cw = min(w * 0.8, h * 0.9)
    cx = (w - cw) * rnd.uniform(0.2, 0.8)
    ground = h * 0.78
    out.append(church(cx, ground, cw, cw * 0.55, seed + 3, light))
    for i in range(int(w / 40) + 1):
        px = rnd.uniform(0, w)
        if not (cx - 10 < px < cx + cw + 10):
            out.append(pine(px, ground + 2, h * rnd.uniform(0.16, 0.24), seed=seed + 10 + i, lights=4))
    out.append(snow_ground(w, h, ground, light, seed + 4, amp=2))
    # The carollers in a row, one holding a lantern on a pole, songbooks open.
    n = rnd.randint(3, 5)
    ph = min(w, h) * 0.3
    for i in range(n):
        px = w * (0.5 - 0.36 * (n - 1) / max(1, n - 1) * (1 if w < h else 0.7)) + i * (w * 0.72 * (1 if w < h else 0.7)) / max(1, n - 1)
        py = h * 0.95 - (i % 2) * h * 0.02
        out.append(person(px, py, ph, rnd.choice([C["berry"], "#3c5a9a", C["holly"], "#6a4a8a", C["gold2"]]),
                          rnd.choice([C["gold1"], C["snow"], C["berry1"]]), seed + 20 + i))
        out.append(f'<rect x="{f(px - ph * 0.1)}" y="{f(py - ph * 0.56)}" width="{f(ph * 0.2)}" height="{f(ph * 0.12)}" fill="#f4ecd8" stroke="{C["ink"]}" stroke-width="0.5"/>')
        if i == 0:
            lx, ly = px - ph * 0.3, py - ph * 1.25
            out.append(f'<path d="M{f(px - ph * 0.12)},{f(py - ph * 0.5)} L{f(lx)},{f(ly)}" stroke="#3a2a1e" stroke-width="1.4"/>')
            out.append(glow(lx, ly + 6, ph * 0.6, "#ffc860", 0.8))
            out.append(f'<rect x="{f(lx - 3)}" y="{f(ly + 2)}" width="6" height="8" rx="1" fill="#ffd77a" stroke="#1a1f33" stroke-width="0.8"/>')
    # Music notes rising.
    for k in range(3):
        nx, ny = w * rnd.uniform(0.2, 0.8), h * rnd.uniform(0.6, 0.7)
        out.append(f'<text x="{f(nx)}" y="{f(ny)}" font-family="DejaVu Sans" font-size="{f(min(w, h) * 0.08)}" fill="{C["gold3"]}" opacity="0.85">{"♪♫"[k % 2]}</text>')
    out.append(falling_snow(w, h, seed + 6))
    return "\n".join(out)


SCENES = {
    "fireside": scene_fireside,
    "carols": scene_carols,
    "garden": scene_garden,
    "town": scene_town,
    "viaduct": scene_viaduct,
    "skaters": scene_skaters,
    "market": scene_market,
    "forest": scene_forest,
    "harbour": scene_harbour,
    "station": scene_station,
    "workshop": scene_workshop,
    "stilllife": scene_stilllife,
    "skyline": scene_skyline,
}


def picture(scene, w, h, seed, light):
    """The whole SVG document of one picture."""
    _uid[0] = 0
    body = SCENES[scene](w, h, seed, light)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            '<defs><filter id="soft" x="-20%" y="-50%" width="140%" height="200%"><feGaussianBlur stdDeviation="4"/></filter></defs>'
            f'<rect width="{w}" height="{h}" fill="#0a1230"/>{body}'
            # A soft vignette gives the picture depth and frames it in the car.
            '<defs><radialGradient id="vig" cx="0.5" cy="0.5" r="0.75"><stop offset="0.6" stop-color="#000" stop-opacity="0"/>'
            '<stop offset="1" stop-color="#000" stop-opacity="0.35"/></radialGradient></defs>'
            f'<rect width="{w}" height="{h}" fill="url(#vig)"/></svg>')
