// The studio section's seams for the benches that run the real section offscreen: a ready model,
// nothing else busy, no AI provider, jobs and actions that do nothing, dialogs that are cancelled
// and alerts printed to standard output. A bench changes the members it measures.
#pragma once

#include <QString>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "studio/hujjat_ombori.h"
#include "ui/studiya/studiya_vc.h"

namespace bench {

inline zarvo::StudiyaQismlari inertStudioSeams(zarvo::HujjatOmbori& store) {
  using namespace zarvo;
  StudiyaQismlari m;
  m.ombor = &store;
  m.modelTayyor = [] { return true; };
  m.ishlayapti = [] { return false; };
  m.diktovkaFaol = [] { return false; };
  m.aiSozlangan = [] { return false; };
  m.ishBoshla = [](const std::filesystem::path&, IshQollari) { return std::function<void()>([] {}); };
  m.amalBajar = [](const Amal&, const std::string&, AmalIshi::MatnFn, AmalIshi::MatnFn, AmalIshi::XatoFn) {
    return std::shared_ptr<AmalVazifasi>();
  };
  m.ogohlantir = [](QWidget*, const QString& s, const QString& t) {
    std::printf("alert: %s: %s\n", s.toStdString().c_str(), t.toStdString().c_str());
  };
  m.faylSorash = [](QWidget*) { return std::optional<std::filesystem::path>(); };
  m.saqlashSorash = [](QWidget*, const QString&) { return std::optional<std::filesystem::path>(); };
  m.sorovSorash = [](QWidget*) { return std::optional<QString>(); };
  m.tarjimaMaqsadi = [] { return std::optional<std::string>(); };
  return m;
}

}  // namespace bench
