/*
 * Picks the volume for each path: the mounted volumes in list order, then the pack volume, then
 * the real folder, which takes any path left. The pack volume and the real folder are owned here;
 * mounted volumes are only pointed to.
 */
#include "console/volume_table.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "console/folder_volume.h"
#include "console/pack_volume.h"

namespace {

std::unique_ptr<folder_volume> real_folder = std::make_unique<folder_volume>();
std::unique_ptr<pack_volume> packs = std::make_unique<pack_volume>();
std::vector<volume*> mounted_volumes;  // the last mounted first

}  // namespace

volume& volume_holding(const std::string& path)
{
    for (volume* mounted : mounted_volumes) {
        if (mounted->holds(path)) return *mounted;
    }
    if (packs->holds(path)) return *packs;
    return *real_folder;
}

bool on_real_folder(const std::string& path) { return &volume_holding(path) == real_folder.get(); }

void mount_volume(volume* mounted) { mounted_volumes.insert(mounted_volumes.begin(), mounted); }

void unmount_volume(volume* mounted)
{
    mounted_volumes.erase(std::remove(mounted_volumes.begin(), mounted_volumes.end(), mounted),
                          mounted_volumes.end());
}

void reset_volumes()
{
    mounted_volumes.clear();
    // Replacing the owned volumes destroys the old ones, so a reference volume_holding returned
    // for them earlier is no longer valid.
    real_folder = std::make_unique<folder_volume>();
    packs = std::make_unique<pack_volume>();
}
