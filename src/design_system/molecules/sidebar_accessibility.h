#pragma once

// Screen readers hear sidebar items as buttons with a selected flag and section
// headers as buttons with an expanded flag. Installs the interfaces once.
namespace SidebarAccessibility {
void install();
}
