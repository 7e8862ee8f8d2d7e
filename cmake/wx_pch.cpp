// Anchor for the shared precompiled wx header.
