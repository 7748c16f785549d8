// The settings window's life: opened by the host's settings call, closed by "×", by disabling
// and by unloading. Each opening starts a loopback server and the two loaders; its address carries
// a one-time token (see panel_front.h).
//
// Opening the browser: by default the panel's address is opened in the user's default browser.
// The environment variable RAZI_PANEL_BROWSER changes that: "print" writes the address (with
// its token, which the user needs to get in) to standard error instead, "off" does neither.
// The host's log only ever gets the address without the token. RAZI_PANEL_PORT sets the port
// (default: any free one), for a host whose port is forwarded into a virtual machine.
#pragma once

#include <string>

namespace razi::settings_ui {

// Starts the panel, or brings the open one forward (opened again with a new one-time token).
// Returns at once; the loaders and the server run on threads of their own.
void OpenSettingsPanel();
// Stops the server; loaders still waiting for an answer are left to end by themselves.
void CloseSettingsPanel();
// As CloseSettingsPanel, then waits for every loader still running (the library is about to be
// unloaded, so no thread of it may outlive this call).
void ShutdownSettingsPanel();

// The address of the open panel with its last opening's token ("" when closed). For tests.
std::string SettingsPanelAddress();

}  // namespace razi::settings_ui
