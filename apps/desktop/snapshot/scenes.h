#pragma once

#include "apps/desktop/snapshot/album.h"

namespace klv::app::Snapshot {

void renderIcons(Album& album);
void renderSettings(Album& album);
void renderWindowPages(Album& album);

}  // namespace klv::app::Snapshot
