// "ornatish_izi ROOT LAUNCHER ARCHIVE VERSION": stages the archive as VERSION in the install layout
// and makes it current, as the updater does, so that a test can trace its system calls. Exits 0 on
// success, else 1 with the reason on standard error.
#include <fcntl.h>

#include <cstdio>

#include "core/unique_fd.h"
#include "update/ornatish_joylashuvi.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  zarvo::OrnatishJoylashuvi joylashuv(argv[1], argv[2]);
  zarvo::UniqueFd arxiv(::open(argv[3], O_RDONLY | O_CLOEXEC));
  zarvo::OrnatishJoylashuvi::Natija natija = joylashuv.sahnala(arxiv.get(), argv[4]);
  if (natija) natija = joylashuv.almashtir(argv[4]);
  if (!natija) {
    std::fprintf(stderr, "%s\n", natija.error().text.c_str());
    return 1;
  }
  return 0;
}
