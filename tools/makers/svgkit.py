"""Drawing helpers shared by the SVG sources and templates of the asset pipeline.

Everything here returns SVG text. Random placement uses our own seeded generator, so a
source draws the same picture on every machine and every run.
"""

import math

# The one palette of the game's look: night blue, snow white, holly green, berry red, warm gold.
C = {
    "night0": "#070e2b", "night1": "#0f1f4a", "night2": "#1b3270", "night3": "#2c4a96", "night4": "#4a6cc0",
    "snow": "#f4f8ff", "snow1": "#dfe9f7", "snow2": "#b9cbe6", "snow3": "#8aa2c8",
    "holly": "#1f7a3a", "holly1": "#2e9e4f", "holly2": "#11502a", "holly3": "#5cc46e",
    "berry": "#c0182c", "berry1": "#e03345", "berry2": "#7d0d1c", "berry3": "#ff6b78",
    "gold": "#f2c14e", "gold1": "#ffd978", "gold2": "#b9862a", "gold3": "#fff1c2",
    "ink": "#0a1230", "grey": "#6b7690", "grey1": "#9aa3b8", "grey2": "#454e66",
}

# Face colour families of buttons and plates: (base, light, dark).
FACES = {
    "berry": (C["berry"], C["berry1"], C["berry2"]),
    "holly": (C["holly"], C["holly1"], C["holly2"]),
    "night": (C["night3"], C["night4"], C["night2"]),
    "gold": (C["gold"], C["gold1"], C["gold2"]),
    "grey": ("#6f7890", "#8e97ab", "#4d556a"),
}


def rgb(colour):
    c = C.get(colour, colour).lstrip("#")
    return int(c[0:2], 16), int(c[2:4], 16), int(c[4:6], 16)


def hexc(r, g, b):
    clamp = lambda v: max(0, min(255, int(round(v))))  # noqa: E731
    return "#%02x%02x%02x" % (clamp(r), clamp(g), clamp(b))


def mix(a, b, t):
    ra, ga, ba = rgb(a)
    rb, gb, bb = rgb(b)
    return hexc(ra + (rb - ra) * t, ga + (gb - ga) * t, ba + (bb - ba) * t)


def lighten(c, t):
    return mix(c, "#ffffff", t)


def darken(c, t):
    return mix(c, "#000000", t)


def f(v):
    """A coordinate as short text."""
    s = "%.2f" % v
    return s.rstrip("0").rstrip(".") if "." in s else s


class Rand:
    """A small linear congruential generator: the same seed gives the same numbers everywhere."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def random(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0

    def uniform(self, a, b):
        return a + (b - a) * self.random()

    def randint(self, a, b):
        return a + int(self.random() * (b - a + 1))

    def choice(self, seq):
        return seq[int(self.random() * len(seq))]


def rrect(x, y, w, h, r):
    """Path data of a rounded rectangle."""
    r = min(r, w / 2, h / 2)
    return (f"M{f(x + r)},{f(y)} H{f(x + w - r)} A{f(r)},{f(r)} 0 0 1 {f(x + w)},{f(y + r)} "
            f"V{f(y + h - r)} A{f(r)},{f(r)} 0 0 1 {f(x + w - r)},{f(y + h)} H{f(x + r)} "
            f"A{f(r)},{f(r)} 0 0 1 {f(x)},{f(y + h - r)} V{f(y + r)} A{f(r)},{f(r)} 0 0 1 {f(x + r)},{f(y)} Z")


def sparkle_path(cx, cy, r, waist=0.22):
    """A four-pointed twinkle."""
    t = r * waist
    pts = [(cx, cy - r), (cx + t, cy - t), (cx + r, cy), (cx + t, cy + t),
           (cx, cy + r), (cx - t, cy + t), (cx - r, cy), (cx - t, cy - t)]
    return "M" + " L".join(f"{f(x)},{f(y)}" for x, y in pts) + " Z"


def sparkle(cx, cy, r, colour="#ffffff", opacity=1.0, waist=0.22):
    return f'<path d="{sparkle_path(cx, cy, r, waist)}" fill="{C.get(colour, colour)}" opacity="{f(opacity)}"/>'


def star_path(cx, cy, r_out, r_in, points=5, rotate=-90):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rotate + i * 180 / points)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return "M" + " L".join(f"{f(x)},{f(y)}" for x, y in pts) + " Z"


def snowfield(seed, n, x, y, w, h, rmin=0.6, rmax=2.0, omin=0.35, omax=0.9, colour="snow"):
    rnd = Rand(seed)
    out = []
    for _ in range(n):
        r = rnd.uniform(rmin, rmax)
        out.append(f'<circle cx="{f(rnd.uniform(x, x + w))}" cy="{f(rnd.uniform(y, y + h))}" r="{f(r)}" '
                   f'fill="{C.get(colour, colour)}" opacity="{f(rnd.uniform(omin, omax))}"/>')
    return "\n".join(out)


def starfield(seed, n, x, y, w, h, rmin=0.5, rmax=1.4, twinkles=6):
    """Pin-point stars and a few four-pointed twinkles."""
    rnd = Rand(seed)
    out = []
    for i in range(n):
        cx, cy = rnd.uniform(x, x + w), rnd.uniform(y, y + h)
        colour = rnd.choice([C["snow"], C["snow1"], C["gold3"], C["snow"]])
        if i < twinkles:
            out.append(sparkle(cx, cy, rnd.uniform(3, 6), colour, rnd.uniform(0.6, 0.95)))
        else:
            out.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(rnd.uniform(rmin, rmax))}" fill="{colour}" '
                       f'opacity="{f(rnd.uniform(0.4, 1.0))}"/>')
    return "\n".join(out)


def holly_leaf_path(length=1.0):
    """A spiky holly leaf along +x from the origin, unit length."""
    top, bottom = [], []
    spikes = 4
    for i in range(spikes + 1):
        t = i / spikes
        x = t * length
        half = 0.26 * length * math.sin(math.pi * t) ** 0.8
        top.append((x, -half - (0.07 * length if 0 < i < spikes else 0)))
        bottom.append((x, half + (0.07 * length if 0 < i < spikes else 0)))
        if i < spikes:
            tm = (i + 0.5) / spikes
            hm = 0.26 * length * math.sin(math.pi * tm) ** 0.8 * 0.62
            top.append((tm * length, -hm))
            bottom.append((tm * length, hm))
    pts = top + list(reversed(bottom))
    return "M" + " L".join(f"{f(px)},{f(py)}" for px, py in pts) + " Z"


def holly_leaf(x, y, length, angle, fill="holly", vein="holly3", outline="ink", stroke=1.2):
    return (f'<g transform="translate({f(x)},{f(y)}) rotate({f(angle)})">'
            f'<path d="{holly_leaf_path(length)}" fill="{C.get(fill, fill)}" stroke="{C.get(outline, outline)}" '
            f'stroke-width="{f(stroke)}" stroke-linejoin="round"/>'
            f'<path d="M{f(length * 0.08)},0 L{f(length * 0.92)},0" stroke="{C.get(vein, vein)}" '
            f'stroke-width="{f(max(0.6, length * 0.04))}" stroke-linecap="round" opacity="0.8"/></g>')


def berry(cx, cy, r, outline="ink"):
    return (f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{C["berry"]}" stroke="{C.get(outline, outline)}" '
            f'stroke-width="{f(max(0.8, r * 0.25))}"/>'
            f'<circle cx="{f(cx - r * 0.35)}" cy="{f(cy - r * 0.35)}" r="{f(r * 0.32)}" fill="{C["berry3"]}" opacity="0.9"/>')


def holly(cx, cy, size=1.0, angle=0):
    """A sprig: two leaves and three berries, about 40 x 24 at size 1."""
    s = size
    return (f'<g transform="rotate({f(angle)} {f(cx)} {f(cy)})">'
            + holly_leaf(cx - 2 * s, cy, 20 * s, 200) + holly_leaf(cx + 2 * s, cy, 20 * s, -20)
            + berry(cx - 3 * s, cy - 2 * s, 3.6 * s) + berry(cx + 3 * s, cy - 2.5 * s, 3.6 * s)
            + berry(cx, cy + 2.5 * s, 3.6 * s) + "</g>")


def pine(x, base, h, fill="holly2", snow=True, seed=0, lights=0):
    """A snowy fir tree standing on (x, base)."""
    w = h * 0.62
    tiers = 4
    out = [f'<rect x="{f(x - h * 0.04)}" y="{f(base - h * 0.1)}" width="{f(h * 0.08)}" height="{f(h * 0.1)}" '
           f'fill="{C["ink"]}"/>']
    for i in range(tiers):
        t0 = i / tiers
        ty = base - h * 0.08 - (h * 0.92) * (1 - t0)
        by = base - h * 0.08 - (h * 0.92) * (1 - (i + 1) / tiers) * 0.78
        hw = w / 2 * (0.42 + 0.58 * (i + 1) / tiers)
        out.append(f'<path d="M{f(x)},{f(ty)} L{f(x + hw)},{f(by)} Q{f(x)},{f(by + h * 0.05)} {f(x - hw)},{f(by)} Z" '
                   f'fill="{C.get(fill, fill)}" stroke="{C["ink"]}" stroke-width="1" stroke-linejoin="round"/>')
        if snow:
            out.append(f'<path d="M{f(x)},{f(ty)} L{f(x + hw * 0.55)},{f(ty + (by - ty) * 0.55)} '
                       f'Q{f(x)},{f(ty + (by - ty) * 0.42)} {f(x - hw * 0.55)},{f(ty + (by - ty) * 0.55)} Z" '
                       f'fill="{C["snow"]}" opacity="0.92"/>')
    rnd = Rand(seed)
    for _ in range(lights):
        ly = rnd.uniform(base - h * 0.8, base - h * 0.15)
        span = w / 2 * (0.2 + 0.7 * (ly - (base - h)) / h)
        lx = x + rnd.uniform(-span, span)
        colour = rnd.choice([C["gold1"], C["berry3"], C["snow"], C["holly3"]])
        out.append(f'<circle cx="{f(lx)}" cy="{f(ly)}" r="{f(h * 0.022 + 0.8)}" fill="{colour}"/>')
    return "\n".join(out)


def snowcap(x, y, w, seed, depth=8, drips=5):
    """A wavy band of snow lying along a top edge from (x, y) over width w."""
    rnd = Rand(seed)
    pts = []
    steps = max(6, int(w / 14))
    for i in range(steps + 1):
        px = x + w * i / steps
        py = y + depth * (0.55 + 0.45 * math.sin(i * 1.7 + rnd.uniform(0, 1.2)))
        pts.append((px, py))
    d = f"M{f(x)},{f(y - depth)} L{f(x + w)},{f(y - depth)} L{f(pts[-1][0])},{f(pts[-1][1])}"
    for i in range(len(pts) - 2, -1, -1):
        mx = (pts[i][0] + pts[i + 1][0]) / 2
        d += f" Q{f(pts[i + 1][0])},{f(pts[i + 1][1] + 2)} {f(mx)},{f((pts[i][1] + pts[i + 1][1]) / 2)}"
    d += f" L{f(x)},{f(pts[0][1])} Z"
    out = [f'<path d="{d}" fill="{C["snow3"]}" transform="translate(0,1.6)"/>', f'<path d="{d}" fill="{C["snow"]}"/>']
    for _ in range(drips):
        dx = rnd.uniform(x + 12, x + w - 12)
        dl = rnd.uniform(depth * 0.5, depth * 1.2)
        out.append(f'<ellipse cx="{f(dx)}" cy="{f(y + depth * 0.7 + dl * 0.5)}" rx="{f(2.2)}" ry="{f(dl * 0.6)}" '
                   f'fill="{C["snow"]}"/>')
    return "\n".join(out)


def linear(id_, stops, x1=0, y1=0, x2=0, y2=1):
    """A gradient definition; stops are (offset, colour[, opacity])."""
    s = "".join(
        f'<stop offset="{f(st[0])}" stop-color="{C.get(st[1], st[1])}"'
        + (f' stop-opacity="{f(st[2])}"' if len(st) > 2 else "") + "/>" for st in stops)
    return f'<linearGradient id="{id_}" x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}">{s}</linearGradient>'


def radial(id_, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, units=None):
    s = "".join(
        f'<stop offset="{f(st[0])}" stop-color="{C.get(st[1], st[1])}"'
        + (f' stop-opacity="{f(st[2])}"' if len(st) > 2 else "") + "/>" for st in stops)
    extra = f' fx="{f(fx)}" fy="{f(fy)}"' if fx is not None else ""
    if units:
        extra += f' gradientUnits="{units}"'
    return f'<radialGradient id="{id_}" cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}"{extra}>{s}</radialGradient>'


def blur(id_, sd):
    return (f'<filter id="{id_}" x="-50%" y="-50%" width="200%" height="200%">'
            f'<feGaussianBlur stdDeviation="{f(sd)}"/></filter>')


def wordmark(cx, base, size=96, text="Tinselrail", seed=5):
    """The game's name: gold letters in a berry-red and ink outline, with a tinsel garland."""
    rnd = Rand(seed)
    font = f'font-family="Comic Neue" font-weight="bold" font-size="{f(size)}" text-anchor="middle"'
    width = size * 0.52 * len(text)
    out = [
        f'<text x="{f(cx + 3)}" y="{f(base + 5)}" {font} fill="{C["ink"]}" stroke="{C["ink"]}" '
        f'stroke-width="{f(size * 0.16)}" stroke-linejoin="round" opacity="0.55">{text}</text>',
        f'<text x="{f(cx)}" y="{f(base)}" {font} fill="{C["ink"]}" stroke="{C["ink"]}" '
        f'stroke-width="{f(size * 0.16)}" stroke-linejoin="round">{text}</text>',
        f'<text x="{f(cx)}" y="{f(base)}" {font} fill="url(#wordgold)" stroke="{C["berry"]}" '
        f'stroke-width="{f(size * 0.075)}" stroke-linejoin="round" paint-order="stroke">{text}</text>',
        f'<text x="{f(cx)}" y="{f(base)}" {font} fill="none" stroke="{C["gold3"]}" stroke-width="{f(size * 0.012)}" '
        f'opacity="0.6">{text}</text>',
    ]
    # The garland swings under the letters: a twisted gold rope with red and white baubles.
    x0, x1 = cx - width / 2, cx + width / 2
    y0 = base + size * 0.22
    sag = size * 0.16
    d = f"M{f(x0)},{f(y0)} Q{f(cx - width / 4)},{f(y0 + sag)} {f(cx)},{f(y0 + sag * 0.2)} T{f(x1)},{f(y0)}"
    out.append(f'<path d="{d}" fill="none" stroke="{C["ink"]}" stroke-width="{f(size * 0.09)}" stroke-linecap="round"/>')
    out.append(f'<path d="{d}" fill="none" stroke="{C["gold"]}" stroke-width="{f(size * 0.05)}" stroke-linecap="round"/>')
    out.append(f'<path d="{d}" fill="none" stroke="{C["gold3"]}" stroke-width="{f(size * 0.02)}" '
               f'stroke-dasharray="{f(size * 0.04)} {f(size * 0.05)}" stroke-linecap="round"/>')
    for i in range(1, 8):
        t = i / 8
        # Points on the two quadratic halves of the garland.
        if t < 0.5:
            u = t * 2
            px = (1 - u) ** 2 * x0 + 2 * (1 - u) * u * (cx - width / 4) + u * u * cx
            py = (1 - u) ** 2 * y0 + 2 * (1 - u) * u * (y0 + sag) + u * u * (y0 + sag * 0.2)
        else:
            u = t * 2 - 1
            qx, qy = 2 * cx - (cx - width / 4), 2 * (y0 + sag * 0.2) - (y0 + sag)
            px = (1 - u) ** 2 * cx + 2 * (1 - u) * u * qx + u * u * x1
            py = (1 - u) ** 2 * (y0 + sag * 0.2) + 2 * (1 - u) * u * qy + u * u * y0
        colour = [C["berry1"], C["snow"], C["holly1"]][i % 3]
        r = size * 0.055
        out.append(f'<circle cx="{f(px)}" cy="{f(py + r * 1.2)}" r="{f(r)}" fill="{colour}" stroke="{C["ink"]}" '
                   f'stroke-width="{f(size * 0.018)}"/>')
        out.append(f'<circle cx="{f(px - r * 0.35)}" cy="{f(py + r * 0.85)}" r="{f(r * 0.3)}" fill="#ffffff" opacity="0.8"/>')
    for _ in range(7):
        out.append(sparkle(rnd.uniform(x0, x1), rnd.uniform(base - size * 0.85, base - size * 0.1),
                           rnd.uniform(size * 0.04, size * 0.08), C["gold3"], 0.95))
    return "\n".join(out)


WORDMARK_DEFS = ('<linearGradient id="wordgold" x1="0" y1="0" x2="0" y2="1">'
                 f'<stop offset="0.25" stop-color="{C["gold3"]}"/><stop offset="0.55" stop-color="{C["gold1"]}"/>'
                 f'<stop offset="0.62" stop-color="{C["gold"]}"/><stop offset="0.95" stop-color="{C["gold2"]}"/>'
                 '</linearGradient>')


def wheel(cx, cy, r):
    return (f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{C["ink"]}" stroke="{C["gold2"]}" stroke-width="{f(r * 0.25)}"/>'
            f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r * 0.3)}" fill="{C["gold"]}"/>')


def car(x, rail, w, h, body, roof="snow", kind="box", seed=0, s=1.0):
    """A festive wagon standing on the rail at y = rail, from x to x + w."""
    rnd = Rand(seed)
    top = rail - h - 7 * s
    out = [f'<path d="{rrect(x, top, w, h, 4 * s)}" fill="{C.get(body, body)}" stroke="{C["ink"]}" stroke-width="{f(2 * s)}"/>',
           f'<path d="{rrect(x + 3 * s, top + 3 * s, w - 6 * s, h * 0.3, 3 * s)}" fill="#ffffff" opacity="0.18"/>']
    if kind == "presents":
        px = x + 5 * s
        while px < x + w - 14 * s:
            pw = rnd.uniform(11, 17) * s
            ph = rnd.uniform(9, 15) * s
            colour = rnd.choice([C["berry1"], C["gold"], C["holly1"], C["snow"]])
            ribbon = C["gold1"] if colour != C["gold"] else C["berry"]
            out.append(f'<rect x="{f(px)}" y="{f(top - ph + 1)}" width="{f(pw)}" height="{f(ph)}" fill="{colour}" '
                       f'stroke="{C["ink"]}" stroke-width="{f(1.4 * s)}"/>')
            out.append(f'<rect x="{f(px + pw / 2 - 1.2 * s)}" y="{f(top - ph + 1)}" width="{f(2.4 * s)}" height="{f(ph)}" fill="{ribbon}"/>')
            px += pw + 2 * s
    else:
        out.append(f'<path d="{rrect(x - 2 * s, top - 4 * s, w + 4 * s, 6 * s, 3 * s)}" fill="{C.get(roof, roof)}" '
                   f'stroke="{C["ink"]}" stroke-width="{f(1.5 * s)}"/>')
        for i in range(int(w / (16 * s))):
            wx = x + 7 * s + i * 16 * s
            out.append(f'<rect x="{f(wx)}" y="{f(top + h * 0.3)}" width="{f(9 * s)}" height="{f(h * 0.32)}" rx="{f(1.5 * s)}" '
                       f'fill="{C["gold1"]}" stroke="{C["ink"]}" stroke-width="{f(1.2 * s)}"/>')
    out.append(f'<rect x="{f(x + 2 * s)}" y="{f(top + h - 4 * s)}" width="{f(w - 4 * s)}" height="{f(3 * s)}" fill="{C["gold"]}"/>')
    out.append(wheel(x + w * 0.22, rail - 5 * s, 5.5 * s) + wheel(x + w * 0.78, rail - 5 * s, 5.5 * s))
    return "\n".join(out)


def engine(x, rail, s=1.0):
    """The festive locomotive, facing right; its front is at x + 96 s."""
    top = rail - 7 * s
    out = [
        # cab
        f'<path d="{rrect(x, top - 46 * s, 30 * s, 42 * s, 4 * s)}" fill="{C["holly"]}" stroke="{C["ink"]}" stroke-width="{f(2 * s)}"/>',
        f'<path d="{rrect(x - 3 * s, top - 52 * s, 36 * s, 8 * s, 3 * s)}" fill="{C["snow"]}" stroke="{C["ink"]}" stroke-width="{f(1.5 * s)}"/>',
        f'<rect x="{f(x + 7 * s)}" y="{f(top - 38 * s)}" width="{f(16 * s)}" height="{f(13 * s)}" rx="{f(2 * s)}" fill="{C["gold1"]}" '
        f'stroke="{C["ink"]}" stroke-width="{f(1.4 * s)}"/>',
        # boiler
        f'<path d="{rrect(x + 26 * s, top - 30 * s, 62 * s, 26 * s, 12 * s)}" fill="{C["berry"]}" stroke="{C["ink"]}" stroke-width="{f(2 * s)}"/>',
        f'<path d="{rrect(x + 30 * s, top - 27 * s, 54 * s, 8 * s, 4 * s)}" fill="#ffffff" opacity="0.22"/>',
        f'<rect x="{f(x + 44 * s)}" y="{f(top - 30 * s)}" width="{f(5 * s)}" height="{f(26 * s)}" fill="{C["gold"]}" stroke="{C["ink"]}" stroke-width="{f(s)}"/>',
        f'<rect x="{f(x + 66 * s)}" y="{f(top - 30 * s)}" width="{f(5 * s)}" height="{f(26 * s)}" fill="{C["gold"]}" stroke="{C["ink"]}" stroke-width="{f(s)}"/>',
        # chimney and dome
        f'<path d="M{f(x + 70 * s)},{f(top - 29 * s)} L{f(x + 67 * s)},{f(top - 46 * s)} H{f(x + 83 * s)} L{f(x + 80 * s)},{f(top - 29 * s)} Z" '
        f'fill="{C["ink"]}" stroke="{C["ink"]}" stroke-width="{f(1.5 * s)}"/>',
        f'<rect x="{f(x + 66 * s)}" y="{f(top - 49 * s)}" width="{f(18 * s)}" height="{f(5 * s)}" rx="{f(1.5 * s)}" fill="{C["gold"]}" '
        f'stroke="{C["ink"]}" stroke-width="{f(1.2 * s)}"/>',
        f'<ellipse cx="{f(x + 56 * s)}" cy="{f(top - 30 * s)}" rx="{f(7 * s)}" ry="{f(6 * s)}" fill="{C["gold"]}" stroke="{C["ink"]}" stroke-width="{f(1.5 * s)}"/>',
        # front, lamp and cowcatcher
        f'<circle cx="{f(x + 90 * s)}" cy="{f(top - 24 * s)}" r="{f(5 * s)}" fill="{C["gold3"]}" stroke="{C["ink"]}" stroke-width="{f(1.5 * s)}"/>',
        f'<path d="M{f(x + 86 * s)},{f(top - 5 * s)} L{f(x + 100 * s)},{f(top + 3 * s)} H{f(x + 84 * s)} Z" fill="{C["gold"]}" stroke="{C["ink"]}" '
        f'stroke-width="{f(1.5 * s)}" stroke-linejoin="round"/>',
        f'<rect x="{f(x)}" y="{f(top - 7 * s)}" width="{f(88 * s)}" height="{f(5 * s)}" fill="{C["ink"]}"/>',
        wheel(x + 14 * s, rail - 8 * s, 8 * s), wheel(x + 40 * s, rail - 6 * s, 6 * s),
        wheel(x + 58 * s, rail - 6 * s, 6 * s), wheel(x + 76 * s, rail - 6 * s, 6 * s),
        # a wreath on the boiler front
        f'<circle cx="{f(x + 56 * s)}" cy="{f(top - 15 * s)}" r="{f(5.5 * s)}" fill="none" stroke="{C["holly1"]}" stroke-width="{f(3 * s)}"/>',
        f'<circle cx="{f(x + 56 * s)}" cy="{f(top - 10 * s)}" r="{f(1.8 * s)}" fill="{C["berry1"]}"/>',
    ]
    return "\n".join(out)


def smoke(x, y, seed, puffs=5, s=1.0):
    rnd = Rand(seed)
    out = []
    for i in range(puffs):
        r = (7 + i * 3.2) * s
        cx = x - i * 13 * s + rnd.uniform(-3, 3) * s
        cy = y - i * 11 * s - rnd.uniform(0, 4) * s
        out.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{C["snow"]}" opacity="{f(0.85 - i * 0.13)}"/>')
    return "\n".join(out)


def town(x0, x1, ground, seed, height=60):
    """A row of snowy houses and a spire with warm windows, as a silhouette."""
    rnd = Rand(seed)
    out = []
    x = x0
    while x < x1:
        w = rnd.uniform(22, 40)
        h = rnd.uniform(height * 0.4, height * 0.8)
        roof = rnd.uniform(8, 16)
        out.append(f'<path d="M{f(x)},{f(ground)} V{f(ground - h)} L{f(x + w / 2)},{f(ground - h - roof)} L{f(x + w)},{f(ground - h)} '
                   f'V{f(ground)} Z" fill="{C["night1"]}" stroke="{C["night0"]}" stroke-width="1"/>')
        out.append(f'<path d="M{f(x - 1)},{f(ground - h + 1)} L{f(x + w / 2)},{f(ground - h - roof)} L{f(x + w + 1)},{f(ground - h + 1)} '
                   f'L{f(x + w / 2)},{f(ground - h - roof + 4)} Z" fill="{C["snow1"]}" opacity="0.9"/>')
        for _ in range(rnd.randint(1, 3)):
            wx = rnd.uniform(x + 4, x + w - 8)
            wy = rnd.uniform(ground - h + 6, ground - 10)
            out.append(f'<rect x="{f(wx)}" y="{f(wy)}" width="4" height="5" fill="{C["gold1"]}" opacity="{f(rnd.uniform(0.7, 1))}"/>')
        if rnd.random() < 0.12:
            sx = x + w / 2
            out.append(f'<path d="M{f(sx - 6)},{f(ground - h)} L{f(sx)},{f(ground - h - height * 0.9)} L{f(sx + 6)},{f(ground - h)} Z" '
                       f'fill="{C["night1"]}" stroke="{C["night0"]}" stroke-width="1"/>')
            out.append(sparkle(sx, ground - h - height * 0.9 - 3, 4, C["gold3"]))
        x += w + rnd.uniform(-4, 6)
    return "\n".join(out)
