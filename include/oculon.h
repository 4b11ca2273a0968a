/*
 * oculon.h - the one public interface of the Oculon library.
 *
 * Oculon models a radial-basis-function network chip of 2048 neurons with
 * 256 components each, driven through numbered 16-bit registers, and an
 * image toolkit around it.
 *
 * Conventions
 * -----------
 * Ownership.  The library never keeps a caller's pointer after a call
 *   returns.  Records and arrays belong to the caller, with one exception:
 *   the pixel block of a VXImage is allocated, replaced and freed only by
 *   the library (never free it yourself; a record that never held pixels
 *   must start zero-filled).
 * Arithmetic.  Registers, components, distances and categories are unsigned
 *   16-bit values and the engine's arithmetic wraps modulo 65536.  Where an
 *   argument is a 16-bit value only its low 16 bits count.
 * Results.  No entry point raises or logs errors; the result is the only
 *   report.  0xFFFF stands for "no distance / category / identifier".
 * State.  There is one engine per process, in process-wide storage that is
 *   all zero when the library is loaded.  Nothing works on the engine
 *   before NX_Init: register writes are ignored until then.
 * Threads.  One thread.  There are no locks; concurrent callers are not
 *   supported.
 */
#ifndef OCULON_H
#define OCULON_H

#include <stdint.h>

#if defined(__GNUC__)
#define OCULON_EXPORT __attribute__((visibility("default")))
#else
#define OCULON_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------
 * Sizes
 * ------------------------------------------------------------------ */
enum {
  OCULON_NEURONS = 2048,   /* neurons in the store */
  OCULON_COMPONENTS = 256, /* components per neuron and per vector */
  OCULON_IDENTITY = 18     /* what NX_Read(REG_IDENTITY) answers */
};

/* ---------------------------------------------------------------------
 * Registers.  "S-R" is save-and-restore mode (STATUS_SAVE_RESTORE set),
 * in which the neuron registers address the neuron at the neuron pointer.
 * ------------------------------------------------------------------ */
enum {
  REG_NEURON_CONTEXT = 0,       /* S-R: context of the pointer neuron */
  REG_COMPONENT = 1,            /* write: broadcast one component; S-R: component[index] */
  REG_LAST_COMPONENT = 2,       /* write: broadcast the last component and evaluate */
  REG_DISTANCE = 3,             /* read: smallest firing distance; write: component index */
  REG_CATEGORY = 4,             /* read: take the best match; write: learn */
  REG_INFLUENCE_FIELD = 5,      /* S-R: influence field of the pointer neuron */
  REG_MIN_INFLUENCE_FIELD = 6,  /* 2 after reset */
  REG_MAX_INFLUENCE_FIELD = 7,  /* 0x4000 after reset */
  REG_FILL_COMPONENT = 8,       /* write: component[index] of all 2048 neurons */
  REG_FILL_CATEGORY = 9,        /* write: category of all 2048 neurons */
  REG_NEURON_ID = 10,           /* read: identifier of the entry last taken */
  REG_GLOBAL_CONTEXT = 11,      /* 1 after reset; bit 7 selects the norm */
  REG_RESET_POINTER = 12,       /* write: neuron pointer and component index := 0 */
  REG_STATUS = 13,              /* status word, STATUS_* bits */
  REG_COMMITTED = 15,           /* read: committed count; write: forget everything */
  REG_ROI_LEFT = 17,            /* region of interest, plain storage */
  REG_ROI_TOP = 18,
  REG_ROI_WIDTH = 19,
  REG_ROI_HEIGHT = 20,
  REG_BLOCK_WIDTH = 21,
  REG_BLOCK_HEIGHT = 22,
  REG_AUX_STATUS = 28,          /* free word; bits 2 and 3 follow the status word */
  REG_LAST_DISTANCE = 29,       /* written by NX_RecoVector and NX_RecoVideo */
  REG_LAST_CATEGORY = 30,       /* written by NX_RecoVector and NX_RecoVideo */
  REG_ROI_DEFAULTS = 31,        /* write: region 200, 120, 340, 220, 20, 20 */
  REG_IDENTITY = 64             /* read through NX_Read: 18 */
};

/* Status word bits (REG_STATUS). */
enum {
  STATUS_UNCERTAIN = 0x0004,    /* firing neurons disagree on the category */
  STATUS_IDENTIFIED = 0x0008,   /* at least one fired and all agree */
  STATUS_SAVE_RESTORE = 0x0010, /* save-and-restore mode */
  STATUS_KNN = 0x0020           /* nearest-neighbour mode: every neuron in context fires */
};

/* Category word: 0 marks a free neuron, bits 0-14 the category, bit 15 a
 * degenerate neuron whose field was cut to the minimum influence field. */
enum { CATEGORY_DEGENERATE = 0x8000 };

/* Global context bit 7: largest-difference norm instead of the sum of
 * absolute differences. */
enum { CONTEXT_MAX_NORM = 0x0080 };

/* ---------------------------------------------------------------------
 * Register access and single-vector recognition
 * ------------------------------------------------------------------ */

/* Enables and initialises the engine: every neuron is forgotten, the
 * influence-field limits (2, 0x4000), global context (1), status (0),
 * neuron pointer and component index (0) return to their reset values and
 * the region registers 17-22 to 200, 120, 340, 220, 20, 20; registers 29
 * and 30 read 0.  Calling it again does all of that again.  Returns 2048,
 * the capacity. */
OCULON_EXPORT uint16_t NX_Init(void);

/* Reads a register.  REG_IDENTITY answers 18 without consulting the engine.
 * Unknown registers, and registers that do not apply in the current mode,
 * read 0xFFFF without side effect.  Works before NX_Init (the zero state).
 * Some reads have effects: REG_CATEGORY in normal mode takes the best match
 * from the list of firing neurons; in S-R mode REG_COMPONENT advances the
 * component index and REG_CATEGORY the neuron pointer. */
OCULON_EXPORT uint16_t NX_Read(uint16_t reg);

/* Writes a register.  Returns 0 for REG_RESET_POINTER once the engine is
 * initialised and 2048 in every other case.  Before NX_Init every write is
 * ignored.  Unknown registers ignore writes. */
OCULON_EXPORT int32_t NX_Write(uint16_t reg, uint16_t value);

/* Recognises a vector: min(count, 256) components are broadcast, all but
 * the last through REG_COMPONENT and the last through REG_LAST_COMPONENT
 * (with a count of 0 or 1, components[0] is broadcast as the last one, so
 * components must hold at least one value).  Then REG_LAST_DISTANCE
 * receives the smallest firing distance and REG_LAST_CATEGORY the category
 * word of the best match, which is taken from the firing list (further
 * REG_CATEGORY reads continue with the second best).  Returns that category
 * word, bit 15 included, or 0xFFFF when no neuron fired.  Before NX_Init it
 * changes nothing and returns 0xFFFF. */
OCULON_EXPORT uint16_t NX_RecoVector(const uint16_t *components, uint16_t count);

/* Coming: batch learning and recognition (NX_LearnVectors, NX_RecoVectors),
 * neuron transfer and knowledge files (NX_ReadNeuron, NX_WriteNeuron,
 * NX_InitProject, NX_ReadProject, NX_WriteProject, NX_SaveBRN, NX_LoadBRN),
 * video recognition (NX_RecoVideo) and the image toolkit (VX_*, bitmap
 * bridges, BMP and JPEG files). */

#ifdef __cplusplus
}
#endif

#endif /* OCULON_H */
