// What the main window asks of each of its sections, and of the settings sheet.
//
// A section is a widget controller made in its own files, whose constructor takes the collaborators
// it needs; it derives from one of these bases so that AsosiyOyna can drive it without knowing its
// parts. AsosiyOyna makes each through BolimYasovchilar (filled by the entry) the first time it is
// needed, parents it to the window and keeps it for the process's life. The callbacks are set by AsosiyOyna right after the section is made.
// Each base cuts its children's connections to the section before they are deleted
// (CutsChildrenFirst): a field that has the keyboard as the window goes finishes its edit into nothing.
// Main thread only.
#pragma once

#include <QDialog>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/diktovka_tarixi.h"
#include "app/hot_key_config.h"
#include "translation/til.h"
#include "ui/vidjetlar/cuts_children_first.h"

namespace zarvo {

// The dictation section: the recording card and the history.
class DiktovkaBolimi : public CutsChildrenFirst<QWidget> {
 public:
  using CutsChildrenFirst::CutsChildrenFirst;
  // The hot key's display text ("Ctrl+Alt+D"), given at creation and at every change.
  virtual void hotkeyMatniniOrnat(const std::string& matn) = 0;
  // Whether a recording runs now.
  virtual void holatniOzgartir(bool yozilyapti) = 0;
  // An entry just added to the history store, to show first without reading the file back.
  virtual void yozuvQoshildi(const DiktovkaYozuvi& yozuv) = 0;
  // The history store refused to write an entry: the section tells how the history stands.
  virtual void tarixYozilmadi() = 0;

  // The user asks to start or stop a dictation.
  std::function<void()> onDiktovka;
};

// The studio section: file intake, the document list and pages.
class StudiyaBolimi : public CutsChildrenFirst<QWidget> {
 public:
  using CutsChildrenFirst::CutsChildrenFirst;
  // A file handed over from outside (opened with the application, chosen from the menu).
  virtual void faylniQabulQil(const std::filesystem::path& fayl) = 0;
  // Opens the studio's file chooser.
  virtual void faylTanla() = 0;

  // A document's text to translate, with the target language when one is wanted.
  std::function<void(const std::string& matn, std::optional<Til> maqsad)> onTarjima;
};

// The translation section.
class TarjimaBolimi : public CutsChildrenFirst<QWidget> {
 public:
  using CutsChildrenFirst::CutsChildrenFirst;
  // A text handed over for translation, with the target language when one is wanted.
  virtual void matnniQabulQil(const std::string& matn, std::optional<Til> maqsad) = 0;
  // Looks again whether the translation model is installed (each time the section is shown).
  virtual void modelHolatiniYangila() = 0;

  // The user asks to download the translation model.
  std::function<void()> onModelKerak;
};

// The settings sheet: a dialog that AsosiyOyna opens window-modal over the main window, made once
// and reused.
class SozlamalarOynasi : public CutsChildrenFirst<QDialog> {
 public:
  using CutsChildrenFirst::CutsChildrenFirst;
  // The hot key installed at launch (the page shows it).
  virtual void hotkeyniYangila(const HotKeyConfig& config) = 0;
};

// What the settings sheet gets from the main window when it is made.
struct SozlamalarUlanishi {
  // The hot key to show first.
  HotKeyConfig hotkey;
  // Registers and stores a new hot key; false when it could not be registered (nothing changed).
  std::function<bool(const HotKeyConfig&)> onSave;
  // Ends the sheet ("Tayyor", Escape, the page's own request). The sheet stays for the next opening.
  std::function<void()> onYop;
  // Shows the donation window in front of the sheet.
  std::function<void()> donatOch;
};

// Makers of the sections and the sheet, filled by the entry with the real collaborators; tests fill
// them with fakes. ota is the widget the result belongs to.
struct BolimYasovchilar {
  std::function<DiktovkaBolimi*(QWidget* ota)> diktovka;
  std::function<StudiyaBolimi*(QWidget* ota)> studiya;
  std::function<TarjimaBolimi*(QWidget* ota)> tarjima;
  std::function<SozlamalarOynasi*(QWidget* ota, SozlamalarUlanishi ulanish)> sozlamalar;

  // The names of the makers left empty.
  std::vector<std::string> bosJoylar() const;
};

}  // namespace zarvo
