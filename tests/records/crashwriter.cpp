// Writes records into the file named on the command line until it is killed, printing each
// record's id once its transaction has committed.
#include <QCoreApplication>
#include <cstdio>

#include "records/recordstore.h"
#include "tests/records/recordmaker.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  records::RecordStore store;
  if (!store.Open(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "%s\n", store.Error().toLocal8Bit().constData());
    return 1;
  }
  for (int i = 0;; ++i) {
    const records::Record record = records::testing::MakeRecord(3, 3, "CRASH-" + std::to_string(i), {{i % 9, i % 32}});
    if (!store.Write(record)) {
      std::fprintf(stderr, "%s\n", store.Error().toLocal8Bit().constData());
      return 1;
    }
    std::printf("%s\n", record.id.c_str());
    std::fflush(stdout);
  }
}
