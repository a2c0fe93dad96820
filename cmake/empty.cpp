// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a library defined while its folder is still empty.
