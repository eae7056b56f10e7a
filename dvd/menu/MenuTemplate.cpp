/*
 * Defines the virtual destructor of the abstract template class out of line.
 */
#include "dvd/menu/MenuTemplate.h"

TMenu_Template::~TMenu_Template() = default;
