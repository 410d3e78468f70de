#include "Low.h"
#include "inner/High.h"
#include "Side.h"
