/*
 * Keeps, under one mutex, the model whose loop may run and whether each model's loop runs, so
 * Activate and MayGoOn always see a consistent pair.
 */
#include "app/loopcontrol.h"

bool LoopControl::Activate(identity::BoardModel model) {
  std::lock_guard state(m_state);
  m_activeModel = model;
  bool* running = model == identity::BoardModel::SingleBoard ? &m_singleLoopRunning
                  : model == identity::BoardModel::Expansion ? &m_expansionLoopRunning
                                                             : nullptr;
  // An Unrecognised model has no loop and starts nothing, yet it still becomes the active model
  // and ends the others.
  if (running == nullptr || *running) return false;
  *running = true;
  return true;
}

bool LoopControl::MayGoOn(identity::BoardModel model) {
  std::lock_guard state(m_state);
  if (m_activeModel == model) return true;
  (model == identity::BoardModel::SingleBoard ? m_singleLoopRunning : m_expansionLoopRunning) = false;
  return false;
}
