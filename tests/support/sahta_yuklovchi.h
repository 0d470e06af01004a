// A download that never gets anywhere: the sheet over it stays in its first state until closed.
#pragma once

#include "net/downloader.h"

namespace zarvo::test {

class SahtaYuklovchi final : public Downloader {
 public:
  void start(Events) override {}
  bool cancel() override { return true; }
};

}  // namespace zarvo::test
