#pragma once

// The messages every kind of numbered resource gives when its ID table says
// no, so that a script learns the kind, the number and the reason.
//
//   making:  insertId   -> "invalid Object ID %d : %s"        (code: the ID's
//                           argument position)
//   using:   findId     -> "Object ID %d does not exist. %s"  (code 1)
//
// "%s" is the table detail text of the failure.

class IdTable;

enum class IdKind { Image, Object, Light, FxEmitter, CameraEffect, Effect, Music, FileWatch };

// "Image", "Object", "Light", "FxEmitter", "CameraEffect", "Effect", "Music",
// "FileWatch".
const char* idKindName(IdKind kind);

// Inserts entry under id; on failure reports the kind's invalid-ID message
// with code and returns -1 (the caller frees its entry and stops). A null
// table counts as a failure too.
int insertId(IdTable* table, IdKind kind, int id, void* entry, int code);

// Looks id up; on none reports the kind's does-not-exist message (code 1).
void* findId(const IdTable* table, IdKind kind, int id);

template <class T>
T* findIdAs(const IdTable* table, IdKind kind, int id)
{
    return static_cast<T*>(findId(table, kind, id));
}

void reportInvalidId(IdKind kind, int id, int code);
void reportMissingId(IdKind kind, int id);
