// SPDX-License-Identifier: GPL-3.0-or-later
// The entry of a layer's link check (cmake/layers.cmake): never run; the
// check is that the layer links at all.
int main() { return 0; }
