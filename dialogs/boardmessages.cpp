#include "dialogs/boardmessages.h"

#include "platform/operatorprompts.h"

namespace boardmessages {

void Warn(QWidget* owner, const QString& text) {
  plat::Prompts().ShowMessage(owner, text, QString(), plat::MessageIcon::Warning, plat::MessageButtons::Ok);
}

}  // namespace boardmessages
