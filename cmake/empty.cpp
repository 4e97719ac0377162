// A library with no sources yet still links.
