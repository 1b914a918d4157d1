// Reading the source once per pass and dispatching each statement.
#pragma once

void runPass();
void readHeaderDirective();
void processLine();
void processStatement();
// Builds labelKey, operationKey and operandKey from the split fields.
void buildKeys();
