#include "dialogs/boardmessages.h"

#include <QCoreApplication>
#include <QString>

#include "platform/operatorprompts.h"

namespace boardmessages {

void Warn(QWidget* owner, const char* text) {
  plat::Prompts().ShowMessage(owner, QCoreApplication::translate("boardmessages", text), QString(),
                              plat::MessageIcon::Warning, plat::MessageButtons::Ok);
}

}  // namespace boardmessages
