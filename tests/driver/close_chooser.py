# Waits for a window whose title holds the given text (the file chooser), then asks it to close
# with WM_DELETE_WINDOW, as a window manager would; X11 through ctypes, so nothing needs installing.
#   python3 close_chooser.py SECONDS TITLE
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
d = ctypes.c_void_p(x11.XOpenDisplay(None))
def find(w, title):
    name = ctypes.c_char_p()
    if x11.XFetchName(d, w, ctypes.byref(name)) and name.value and title in name.value:
        return w
    root = ctypes.c_ulong(); parent = ctypes.c_ulong(); kids = ctypes.POINTER(ctypes.c_ulong)(); n = ctypes.c_uint()
    if not x11.XQueryTree(d, w, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids), ctypes.byref(n)): return None
    for i in range(n.value):
        r = find(kids[i], title)
        if r: return r
    return None
class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]
end = time.time() + float(sys.argv[1])
w = None
while time.time() < end and not w:
    time.sleep(0.5)
    w = find(x11.XDefaultRootWindow(d), sys.argv[2].encode())
if not w:
    print("closer: no chooser seen", flush=True); sys.exit(1)
print("closer: chooser window 0x%x" % w, flush=True)
time.sleep(2)
ev = XEvent(); ev.xclient.type = 33; ev.xclient.window = w; ev.xclient.format = 32
ev.xclient.message_type = x11.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.xclient.l[0] = x11.XInternAtom(d, b"WM_DELETE_WINDOW", 0); ev.xclient.l[1] = 0
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x11.XSendEvent(d, w, 0, 0, ctypes.byref(ev)); x11.XFlush(d)
print("closer: asked it to close", flush=True)
