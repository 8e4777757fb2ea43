#pragma once
// Entry points of the relay tunnel library, called on the owner's thread. Each returns 0 (or a
// value) on success and a negative code of the library's numbering (tsa_error.h) on failure.
#include <cstdint>

#include "tsa_error.h"
#include "tsa_settings.h"
#include "tunnel_clnt.h"

// Starts the library for one user. Users are counted: the first starts the socket thread, later
// ones share it, and only the last tsa_uninit stops it and frees every client.
int tsa_init(int log_level, int sock_send_size, int sock_recv_size);
void tsa_uninit();
int tsa_create_clnt(const tsa_input_cb_t* in);
void tsa_free_clnt(const char* myid);
// type bit 0: HTTP relay; bit 1: TCP relay.
int tsa_start(const char* myid, int type);
// (client status << 8) | stage of the HTTP relay service (or the TCP relay's without one).
int tsa_get_status(const char* myid);
int tsa_add_dest_port(const char* myid, int dport);
int tsa_get_dest_port(const char* myid, int dport);
