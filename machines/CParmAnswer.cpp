/*
 * Gives the two per-parameter reports empty bodies, so a receiver overrides them only if it needs
 * them.
 */
#include "machines/CParmAnswer.h"

void CParmAnswer::OnParameter(CParameter*) {}

void CParmAnswer::OnNotReceived(CParameter*, int) {}
