/*
 * Runs the groups of scenes one after another into one album, whose flag then answers for all of
 * them.
 */
#include "apps/desktop/snapshot/snapshot.h"

#include "apps/desktop/snapshot/scenes.h"

namespace klv::app::Snapshot {

bool renderAll(const QString& folder) {
  Album album(folder);
  renderIcons(album);
  renderNetwork(album);
  renderNetworks(album);
  renderActivity(album);
  renderSettings(album);
  renderWindowPages(album);
  renderPanelStates(album);
  return album.isComplete();
}

}  // namespace klv::app::Snapshot
