#pragma once

// One spy per user and display. The spy's command-line options are requests
// of the same names to the spy that runs on the display: a second start hands
// them over and ends; the first start carries them out itself once its popup
// runs.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "core/CommandLine.h"

namespace platform {
class InstanceChannel;
}
class CGlancioDlg;

namespace glancio {

const CommandLineSyntax& CommandLineOptions();

// The channel of the spy on this display ($DISPLAY): "glancio-<display>".
QString ChannelName();

// Carries out one request ("show", "add-word-mode", "shutdown") on the
// popup; the reply line for the asking process.
QByteArray CarryOut(CGlancioDlg& dlg, const QByteArray& request);

// Hands requests (none: "show") to the running spy. The exit status of the
// second start; needs a QCoreApplication. *notRunning when the running spy
// ended before it answered, so this start can take its place.
int AskRunningSpy(platform::InstanceChannel& channel, std::vector<std::string> requests, bool* notRunning);

// Without any tray host the tray menu cannot be reached: once, a while after
// start (a panel may start after the spy), say how to reach the spy instead.
// Nothing is said once context is gone.
inline constexpr int TrayHostGraceMs = 5000;
void TellHowToReachWithoutTray(QObject* context);

} // namespace glancio
