#pragma once

// Everything that a page is made of. See docs/kit.md.

#include "apps/desktop/kit/buttons.h"
#include "apps/desktop/kit/clipboard.h"
#include "apps/desktop/kit/dynamic.h"
#include "apps/desktop/kit/fields.h"
#include "apps/desktop/kit/form.h"
#include "apps/desktop/kit/graphics.h"
#include "apps/desktop/kit/layout.h"
#include "apps/desktop/kit/pickers.h"
#include "apps/desktop/kit/rows.h"
#include "apps/desktop/kit/text.h"
#include "apps/desktop/kit/transition.h"
