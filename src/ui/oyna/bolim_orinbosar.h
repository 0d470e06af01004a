// Plain stand-ins for the sections and the settings sheet, used by AsosiyOyna where its
// BolimYasovchilar leave a maker empty: a title, one line of text and the few controls that keep
// the window's calls working (start/stop dictation, the studio's file chooser, the sheet's close and
// donation buttons). Main thread only.
#pragma once

#include "ui/oyna/bolim_vc.h"

namespace zarvo::orinbosar {

DiktovkaBolimi* diktovka(QWidget* ota);
StudiyaBolimi* studiya(QWidget* ota);
TarjimaBolimi* tarjima(QWidget* ota);
SozlamalarOynasi* sozlamalar(QWidget* ota, SozlamalarUlanishi ulanish);

}  // namespace zarvo::orinbosar
