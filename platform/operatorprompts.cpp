#include "platform/operatorprompts.h"

#include <QCoreApplication>

#include "platform/qtprompts.h"

namespace plat {
namespace {

OperatorPrompts* g_installed = nullptr;

}  // namespace

OperatorPrompts& Prompts() {
  static QtPrompts qtPrompts;
  return g_installed != nullptr ? *g_installed : qtPrompts;
}

void InstallPrompts(OperatorPrompts* prompts) { g_installed = prompts; }

QString UntitledMessageCaption() { return QCoreApplication::translate("OperatorPrompts", "错误"); }

}  // namespace plat
