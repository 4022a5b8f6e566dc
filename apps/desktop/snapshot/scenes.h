#pragma once

#include "apps/desktop/snapshot/album.h"

namespace klv::app::Snapshot {

void renderIcons(Album& album);
/// The panel's pages of one network, and then of several and of a shared server.
void renderNetwork(Album& album);
void renderNetworks(Album& album);
void renderActivity(Album& album);
void renderSettings(Album& album);
void renderWindowPages(Album& album);
void renderPanelStates(Album& album);

}  // namespace klv::app::Snapshot
