// From a raw kernel to the loader image that carries it. Whatever is refused throws
// std::runtime_error with a message for the user.
#pragma once

#include "image/host.h"

#include <map>

struct loader_image {
    bytes contents; // code, strings, carried stream
    std::map<std::string, uint32_t> link_addresses;

    uint32_t address_of(const std::string& symbol) const { return link_addresses.at(symbol); }
};

// Refuses anything but a readable file of 1 to LARGEST_KERNEL bytes.
bytes read_kernel(const std::filesystem::path& path);

// Gives an LZMA-alone stream that states its size and has no end marker.
bytes compress_kernel(const bytes& kernel);

// Links the loader around any bytes at all. The paths it uses start at the top of the tree.
loader_image link_loader(const bytes& stream);

// From physical address 0 to the end of the workspace that a stream of compress_kernel needs.
uint32_t ram_needed(const loader_image& image);

// Refuses an image that would overlap its own copy, or whose workspace would end beyond RAM.
void check_fit(const loader_image& image, uint32_t ram_size);
