#include "machines/CParmAnswer.h"

void CParmAnswer::OnParameter(CParameter*) {}
