// Everything a panel needs from the kit.
#pragma once

#include "ui/kit/Button.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Dialog.h"
#include "ui/kit/Draw.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Panel.h"
#include "ui/kit/Rows.h"
#include "ui/kit/Sections.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tooltip.h"
