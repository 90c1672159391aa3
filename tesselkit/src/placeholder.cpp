// Replaced by the block-image sources.
namespace tesselkit_detail { int placeholder = 0; }
