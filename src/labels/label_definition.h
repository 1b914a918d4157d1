// Defining labels across the passes, and the back label.
#pragma once

void defineLabel();
void defineEquate();
