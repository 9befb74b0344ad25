// friso's headers, which declare C functions without saying so to C++.
#ifndef QUORVEL_AUDIT_FRISO_C_H
#define QUORVEL_AUDIT_FRISO_C_H

extern "C" {
#include <friso.h>
#include <friso_ctype.h>
}

#endif
