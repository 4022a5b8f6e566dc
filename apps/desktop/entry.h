#pragma once

/// The whole app, and the one thing that its library exports.
extern "C" __attribute__((visibility("default"))) int kalvoren_main(int argc, char** argv);
