#pragma once
// Base of the settings window and the About box: a fixed-size top-level
// window made once and then only shown and hidden, with the header band
// across its top, centred on the primary screen each time it is shown, and
// sized, fonted and laid out anew for each DPI it meets.
#include <windows.h>

#include <initializer_list>

#include "win32/DialogLayout.h"
#include "win32/Window.h"

namespace kadrix::win {

class DialogWindow : public Window {
public:
    // Shows the window in front with the focus on its Close button; coming
    // from hidden, FormShow places it first.
    void Show();
    void Close() { SendMessageW(Handle(), WM_CLOSE, 0, 0); }

protected:
    // Makes the window: its class, its built-in caption and its client size
    // at 96 DPI, and the header band's picture and icon as its first two
    // controls. owner: the main window, so that it has no taskbar button.
    void CreateDialogWindow(const wchar_t* className, const wchar_t* caption, int clientWidth96, int clientHeight96,
                      HWND owner);
    // A child control, placed later by the layout.
    static HWND AddControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id = 0);

    // Runs each time the window goes from hidden to shown, before it shows:
    // centred on the primary screen by its outer size.
    virtual void FormShow();
    // The control that takes the focus at each showing: the Close button.
    virtual HWND CloseButton() const = 0;

    // Takes on a DPI: dpi_ and the header band follow it, then ApplyDpi
    // makes the window's fonts and lays it out. At creation and on
    // WM_DPICHANGED.
    void UseDpi(UINT dpi);
    virtual void ApplyDpi() = 0;
    // Sizes the client area for dpi_; the first step of every layout.
    void SizeForDpi() { SizeClientArea(Handle(), clientWidth96_, clientHeight96_, dpi_); }
    // Everything, title bar included, repainted: the last step of every
    // layout, so that a shorter caption leaves nothing of a longer one behind.
    void RedrawAll() const;

    // Paints one owner-drawn piece of the header band: the whole band and
    // icon clipped to the piece, with the labels' texts in white over them.
    void PaintHeaderPiece(const DRAWITEMSTRUCT& item, std::initializer_list<HWND> whiteLabels) const;

    // WM_DPICHANGED; everything else goes to the default handling.
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    UINT dpi_ = 96;
    // The header band: our artwork across the top, the program's icon on it.
    HWND Image_Background = nullptr;
    HWND Image_Icon = nullptr;

private:
    int clientWidth96_ = 0;
    int clientHeight96_ = 0;
    HeaderBand header_;
};

}  // namespace kadrix::win
