// Modal dialogs drawn by GTK 3. The windows made from the template keep the state (check marks,
// results); the widgets only show it and report clicks as the dialog's WM_COMMAND messages.
#include "win32/internal/GtkDialog.h"
#include "win32/internal/WindowSystem.h"

#include <gtk/gtk.h>

#include <map>

namespace trwin {

namespace {

// Dialog units to pixels: generous enough for the desktop's default font.
constexpr int kUnitX = 2;
// At two pixels per unit both ways, a 50 by 14 unit button is drawn 100 by 28 pixels.
constexpr int kUnitY = 2;

// What the signal handlers need to know about the dialog on screen. It lives on RunGtkDialog's
// stack and is reached through g_shown, so it is valid only until that function returns.
struct Shown {
  HWND dlg = nullptr;
  GtkWidget* window = nullptr;
  std::map<HWND, GtkWidget*> widgets;
  HWND defaultButton = nullptr;
  // True while code, not the user, changes a widget. gtk_toggle_button_set_active emits "clicked"
  // too, and OnClicked would otherwise take that for a user's click.
  bool syncing = false;
};

// Null unless RunGtkDialog has a dialog up; it also serves as the guard against a second one.
Shown* g_shown = nullptr;

// Turns Windows accelerator marks into GTK ones: "&Save && a_b" becomes "_Save & a__b". A literal
// underscore is doubled because GTK would read a single one as a mark.
std::string Mnemonic(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

// Copies a button's check mark and enabled state from the model to its widget. RunGtkDialog
// installs it as g_onCheckChanged; windows without a widget in this dialog are ignored.
void FollowModel(Window& button) {
  if (!g_shown) return;
  auto it = g_shown->widgets.find(button.handle);
  if (it == g_shown->widgets.end()) return;
  g_shown->syncing = true;
  if (GTK_IS_TOGGLE_BUTTON(it->second))
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(it->second), button.check == BST_CHECKED);
  gtk_widget_set_sensitive(it->second, button.enabled);
  g_shown->syncing = false;
}

// Runs after GTK has already toggled the widget. For a check box going from off to on, the widget
// is put back to off, BM_CLICK changes the model, and FollowModel then shows whatever the model
// holds.
void OnClicked(GtkWidget* widget, gpointer data) {
  if (!g_shown || g_shown->syncing) return;
  HWND h = (HWND)data;
  auto w = FindWnd(h);
  if (!w) return;
  UINT type = (UINT)(w->style & BS_TYPEMASK);
  bool radio = type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON;
  // GTK also reports the radio button that was switched off; Windows reports only the clicked one.
  if (radio && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget))) return;
  // The button's own click logic sets the model, which the widgets then follow.
  g_shown->syncing = true;
  if (GTK_IS_TOGGLE_BUTTON(widget)) {
    bool active = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), !active);  // undo GTK's own toggle
  }
  g_shown->syncing = false;
  SendMessageA(h, BM_CLICK, 0, 0);
}

// The window's close box becomes WM_CLOSE, so the dialog's own handling decides whether it ends.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
  if (g_shown) SendMessageA(g_shown->dlg, WM_CLOSE, 0, 0);
  return TRUE;  // the dialog ends through EndDialog, not by GTK destroying it
}

// Runs ahead of GTK's own key handling: TRUE swallows the key, FALSE passes it on to the focused
// widget.
gboolean OnKey(GtkWidget* window, GdkEventKey* event, gpointer) {
  if (!g_shown) return FALSE;
  if (event->keyval == GDK_KEY_Escape) {
    SendMessageA(g_shown->dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;
  }
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    // Check boxes and radio buttons are GtkButtons as well, so they are excluded here: Enter on
    // them presses the default button, while a focused push button gets the key itself.
    bool pushFocused = focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus);
    if (!pushFocused && g_shown->defaultButton) {
      SendMessageA(g_shown->defaultButton, BM_CLICK, 0, 0);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

namespace {
// Tries once and remembers the outcome, failure included. gtk_init_check reports a missing
// display, where gtk_init would end the program.
bool StartGtk() {
  static int s_gtkState = 0;  // 0 untried, 1 ready, 2 failed
  if (s_gtkState == 0) s_gtkState = gtk_init_check(nullptr, nullptr) ? 1 : 2;
  return s_gtkState == 1;
}

// Handles what is queued without waiting. Callers need it after destroying a window, because no
// main loop is running then to carry out the removal on screen.
void FlushGtk() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}
}  // namespace

bool GtkShiftHeld() {
  if (!StartGtk()) return false;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return false;
  GdkKeymap* keymap = gdk_keymap_get_for_display(display);
  return keymap && (gdk_keymap_get_modifier_state(keymap) & GDK_SHIFT_MASK) != 0;
}

// Returns 1 with *path set, 0 when nothing was chosen, or -1 when GTK could not start; *path is
// untouched in the last two cases. filterIndex counts from 0, and a value outside the list
// preselects nothing.
int RunGtkFileChooser(const std::string& title, const std::vector<FileFilter>& filters, int filterIndex,
                      const std::string& initialDir, std::string* path) {
  if (!StartGtk()) return -1;
  GtkWidget* chooser = gtk_file_chooser_dialog_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                   GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_keep_above(GTK_WINDOW(chooser), TRUE);
  gtk_window_set_position(GTK_WINDOW(chooser), GTK_WIN_POS_CENTER);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  GtkFileFilter* selected = nullptr;
  for (size_t i = 0; i < filters.size(); ++i) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, filters[i].name.c_str());
    for (const std::string& p : filters[i].patterns) {
      // Windows matches extensions without regard to case; GTK patterns do not.
      gtk_file_filter_add_pattern(f, p.c_str());
      // "*.txt" also gets "*.TXT"; "*.*" has no letters to change and is added once.
      std::string upper = p;
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = (char)(c - 32);
      if (upper != p) gtk_file_filter_add_pattern(f, upper.c_str());
    }
    // The chooser takes over the new filter's floating reference, so there is nothing to release
    // here.
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), f);
    if ((int)i == filterIndex) selected = f;
  }
  if (selected) gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), selected);
  if (!initialDir.empty()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), initialDir.c_str());
  int result = 0;
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
      *path = name;
      g_free(name);
      result = 1;
    }
  }
  // gtk_dialog_run leaves the chooser alive, which is why the file name can still be read above
  // and the widget must be destroyed here.
  gtk_widget_destroy(chooser);
  FlushGtk();
  return result;
}

// Builds widgets from the child windows of dlg and runs until the dialog ends. False means that
// nothing was shown; true says only that it ran, not which button was chosen.
bool RunGtkDialog(HWND dlg, const DialogData& data, HWND firstTab, LPARAM initParam) {
  if (!StartGtk()) {
    Log("GTK could not start; the dialog %s takes its default answer", data.name.c_str());
    return false;
  }
  auto d = FindWnd(dlg);
  if (!d || g_shown) return false;  // one modal dialog at a time

  Shown shown;
  shown.dlg = dlg;
  shown.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(shown.window);
  gtk_window_set_title(win, data.caption.c_str());
  gtk_window_set_modal(win, TRUE);
  gtk_window_set_resizable(win, FALSE);
  gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(win, TRUE);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, data.cx * kUnitX, data.cy * kUnitY);
  gtk_container_add(GTK_CONTAINER(shown.window), fixed);

  // Group boxes first, so the controls inside are drawn over them.
  for (int pass = 0; pass < 2; ++pass) {
    GSList* radioGroup = nullptr;
    for (HWND c : d->children) {
      auto w = FindWnd(c);
      if (!w) continue;
      UINT type = (UINT)(w->style & BS_TYPEMASK);
      bool button = w->className == "BUTTON";
      bool group = button && type == BS_GROUPBOX;
      if ((pass == 0) != group) continue;
      GtkWidget* widget;
      std::string label = Mnemonic(w->text);
      if (group) {
        widget = gtk_frame_new(w->text.c_str());
      } else if (!button) {
        widget = gtk_label_new(w->text.c_str());
      } else if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
        // WS_GROUP marks the first button of a new set; a null group makes GTK start one.
        if (w->style & WS_GROUP) radioGroup = nullptr;
        widget = gtk_radio_button_new_with_mnemonic(radioGroup, label.c_str());
        // Fetched again after each button, since adding a member changes the head of the list.
        radioGroup = gtk_radio_button_get_group(GTK_RADIO_BUTTON(widget));
      } else if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE) {
        widget = gtk_check_button_new_with_mnemonic(label.c_str());
      } else {
        widget = gtk_button_new_with_mnemonic(label.c_str());
        if (type == BS_DEFPUSHBUTTON) {
          shown.defaultButton = c;
          gtk_widget_set_can_default(widget, TRUE);
        }
      }
      // The handle is passed rather than a pointer, so OnClicked can look the window up and ignore
      // one that is gone.
      if (button && !group) g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), (gpointer)c);
      gtk_widget_set_size_request(widget, (w->rect.right - w->rect.left) * kUnitX, (w->rect.bottom - w->rect.top) * kUnitY);
      gtk_fixed_put(GTK_FIXED(fixed), widget, w->rect.left * kUnitX, w->rect.top * kUnitY);
      shown.widgets[c] = widget;
    }
  }
  g_signal_connect(shown.window, "delete-event", G_CALLBACK(OnDelete), nullptr);
  g_signal_connect(shown.window, "key-press-event", G_CALLBACK(OnKey), nullptr);

  // Must be set before the first FollowModel call and WM_INITDIALOG, as both work through it.
  g_shown = &shown;
  void (*previousHook)(Window&) = g_onCheckChanged;
  g_onCheckChanged = FollowModel;
  // GTK radio groups always have one member on; the model decides, so show it as it is.
  for (auto& [h, widget] : shown.widgets)
    if (auto w = FindWnd(h)) FollowModel(*w);
  // Sent before the window is shown, so check marks set by the handler are there from the start.
  // The handler may also end the dialog, and then it never appears.
  SendMessageA(dlg, WM_INITDIALOG, (WPARAM)firstTab, initParam);
  if (FindWnd(dlg) && !d->dialogEnded) {
    gtk_widget_show_all(shown.window);
    if (shown.defaultButton) gtk_widget_grab_default(shown.widgets[shown.defaultButton]);
    if (firstTab && shown.widgets.count(firstTab)) gtk_widget_grab_focus(shown.widgets[firstTab]);
    while (FindWnd(dlg) && !d->dialogEnded) gtk_main_iteration_do(TRUE);
  }
  g_onCheckChanged = previousHook;
  // Cleared before the widgets are destroyed, so a signal raised during destruction finds no
  // dialog.
  g_shown = nullptr;
  gtk_widget_destroy(shown.window);
  FlushGtk();
  return true;
}

}  // namespace trwin
