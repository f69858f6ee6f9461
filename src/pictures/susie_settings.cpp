/*
 * Defines the one process-wide Susie settings record, starting zero-filled.
 */
#include "pictures/susie_settings.h"

SusieSettings susie_settings{};
