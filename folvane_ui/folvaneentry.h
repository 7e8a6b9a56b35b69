#pragma once
// A stand-alone runner that shows how a host drives the interface object.
// Nothing in the module calls it and it is not exported.
int Standalone_Main(int argc, char** argv);
