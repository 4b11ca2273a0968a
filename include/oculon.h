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
 *   report.  0xFFFF (OCULON_NONE) stands for "no distance / category /
 *   identifier".
 * Engines.  Every NX_ and VX_ entry point works on the calling thread's
 *   current engine: its registers, neurons, project record and scan
 *   buffer.  Until the thread selects another, that is the process engine,
 *   one chip of 2048 neurons in storage that is all zero when the library
 *   is loaded.  NX_CreateEngine makes more engines, each of 1 to 31 chips
 *   that answer as one network of 2048 x chips neurons, NX_SelectEngine
 *   makes one current for the calling thread, NX_DestroyEngine frees it.
 *   Nothing works on an engine before NX_Init: register writes are ignored
 *   until then.  The palette table is the one thing all engines share.
 *
 *       OculonEngine *big = NX_CreateEngine(4);   (8192 neurons)
 *       OculonEngine *was = NX_SelectEngine(big);
 *       NX_Init();
 *       ... NX_LoadBRN, NX_RecoVector ... work on `big`
 *       NX_SelectEngine(was);
 *       NX_DestroyEngine(big);
 *
 * Threads.  Two threads that work on two engines run at the same time,
 *   with no lock between them.  One engine used from two threads at once
 *   is the caller's fault: there are no locks inside an engine.  The
 *   palette table may be set while another thread shows images through
 *   it: each showing uses one palette whole, the old or the new.
 *   NX_LastFileError belongs to the calling thread.  NX_RecoVectors and
 *   VX_RecoRegion may split their work over the processor's cores inside
 *   the call; they return only when every part is done, and their results
 *   do not depend on the number of parts.  The environment variable OCULON_THREADS, read
 *   at each call, limits the threads they use (a positive number; 1 keeps
 *   all work on the calling thread; unset: one per processor).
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
 * Version.  The macros give the version of this header, NX_Version the
 * version of the library actually loaded, so a caller can compare the two.
 * Libraries of one major version keep every entry point and record of the
 * versions before them; the shared object is named after the major
 * version (liboculon.so.1).
 * ------------------------------------------------------------------ */
#define OCULON_VERSION_MAJOR 1
#define OCULON_VERSION_MINOR 1
#define OCULON_VERSION_PATCH 0
/* MAJOR * 10000 + MINOR * 100 + PATCH: 10100 for 1.1.0. */
#define OCULON_VERSION \
  (OCULON_VERSION_MAJOR * 10000 + OCULON_VERSION_MINOR * 100 + OCULON_VERSION_PATCH)

/* Returns the loaded library's version, encoded as OCULON_VERSION encodes
 * it.  Works before NX_Init and changes nothing. */
OCULON_EXPORT int32_t NX_Version(void);

/* ---------------------------------------------------------------------
 * Sizes
 * ------------------------------------------------------------------ */
enum {
  OCULON_NEURONS = 2048,   /* neurons in the store */
  OCULON_COMPONENTS = 256, /* components per neuron and per vector */
  OCULON_IDENTITY = 18     /* what NX_Read(REG_IDENTITY) answers */
};

/* No distance, category or identifier. */
enum { OCULON_NONE = 0xFFFF };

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
enum { CATEGORY_DEGENERATE = 0x8000, CATEGORY_MASK = 0x7FFF };

/* Global context bit 7: largest-difference norm instead of the sum of
 * absolute differences. */
enum { CONTEXT_MAX_NORM = 0x0080 };

/* ---------------------------------------------------------------------
 * Engines (added in 1.1).  An engine of k chips is a network of 2048 x k
 * neurons numbered 0 to 2048 x k - 1 that follows every rule of this
 * header with its capacity, 2048 x k, in place of 2048: broadcasts reach
 * every neuron, the firing list holds every firing neuron in neuron order,
 * the ready neuron is the first free one of the whole chain, identifiers,
 * the committed count and the neuron pointer count across the chain (all
 * 16-bit, hence at most 31 chips: 63488 neurons), fills reach every neuron,
 * NX_Init, NX_Write, NX_ReadNeuron and NX_WriteNeuron answer the capacity
 * where a chip answers 2048, and knowledge files hold the capacity's
 * records.  A one-chip engine is exactly the process engine.
 * ------------------------------------------------------------------ */
typedef struct OculonEngine OculonEngine;

/* The longest chain: identifiers, the committed count and the neuron
 * pointer are 16-bit numbers (added in 1.1). */
enum { OCULON_MAX_CHIPS = 31 };

/* Creates an engine of `chips` chips, 1 to OCULON_MAX_CHIPS, in the state the process
 * engine has when the library is loaded (all zero, not present: select it
 * and call NX_Init).  Its memory is about 3 MB a chip.  Returns NULL for
 * another chip count or when the memory cannot be had. */
OCULON_EXPORT OculonEngine *NX_CreateEngine(uint16_t chips);

/* Makes `engine` the calling thread's current engine; NULL selects the
 * process engine.  Returns the engine that was current (NULL for the
 * process engine).  Other threads keep theirs. */
OCULON_EXPORT OculonEngine *NX_SelectEngine(OculonEngine *engine);

/* Frees an engine made by NX_CreateEngine, with its scan buffer; NULL does
 * nothing.  If it is the calling thread's current engine, the process
 * engine becomes current again.  No other thread may still be using it. */
OCULON_EXPORT void NX_DestroyEngine(OculonEngine *engine);

/* The chip count of the calling thread's current engine (1 for the
 * process engine). */
OCULON_EXPORT uint16_t NX_EngineChips(void);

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

/* ---------------------------------------------------------------------
 * Records.  All words are unsigned 16-bit, little-endian in files.
 * ------------------------------------------------------------------ */

/* One neuron's content (260 words). */
typedef struct NeuronRecord {
  uint16_t context;
  uint16_t components[256];
  uint16_t influenceField;
  uint16_t identifier;
  uint16_t category; /* 0: free neuron; bit 15: degenerate */
} NeuronRecord;

/* One vector with its recognition results (284 words), back to back in the
 * arrays of NX_LearnVectors and NX_RecoVectors. */
typedef struct VectorRecord {
  uint16_t components[256]; /* component 255 is broadcast last */
  uint16_t unused256;       /* never read or written by the library */
  uint16_t teachCategory;   /* STRATEGY_SUPERVISED without a fixed category */
  uint16_t status;          /* 0 no neuron fired, 1 identified, 2 uncertain */
  uint16_t distances[5];    /* 1st to 5th best matches */
  uint16_t categories[5];
  uint16_t identifiers[5];
  uint16_t left;            /* region scan: left edge; after STRATEGY_KNN_SCORE: the score */
  uint16_t top;             /* region scan: top edge */
  uint16_t unused276[8];    /* never read or written by the library */
} VectorRecord;

/* Settings of NX_LearnVectors (6 words). */
typedef struct LearnSettings {
  uint16_t norm;          /* 0: sum of differences; other: largest difference */
  uint16_t minField;      /* minimum influence field to set; 0 keeps it */
  uint16_t maxField;      /* maximum influence field to set; 0 keeps it */
  uint16_t strategy;      /* STRATEGY_*; any other value teaches nothing */
  uint16_t parameterA;
  uint16_t parameterB;
} LearnSettings;

enum {
  STRATEGY_SUPERVISED = 0,      /* A: fixed category (0: each record's teachCategory);
                                   B: 1 for a single pass, else repeat until nothing is committed */
  STRATEGY_AUTO_CATEGORY = 1,   /* A: first category (0 means 1); receives the next one */
  STRATEGY_CATEGORY_TARGET = 2, /* A: base category (0 means 1); B: target category count */
  STRATEGY_KNN_SCORE = 3        /* A: k nearest neurons averaged (0 means 1) */
};

/* The summary of NX_RecoVectors: 1538 bytes, addressed by byte offset. */
enum {
  RECO_SUMMARY_BYTES = 1538,
  RECO_SUMMARY_COUNTERS = 512, /* 256 signed 32-bit little-endian counters, one per category */
  RECO_SUMMARY_MATCHES = 1536  /* 16-bit: best matches recorded per vector, 0 to 5 */
};

/* The project record (5160 bytes) held by the library and saved at the head
 * of knowledge files.  Names are space-padded, without terminator. */
typedef struct ProjectRecord {
  char projectName[20];
  char categoryNames[256][20];
  uint8_t reserved[12];
  uint16_t minField;      /* register 6 */
  uint16_t maxField;      /* register 7 */
  uint16_t globalContext; /* register 11 */
  uint16_t status;        /* register 13 */
} ProjectRecord;

/* Follows the project record in a knowledge file (14 bytes). */
typedef struct KnowledgeHeader {
  uint16_t auxStatus; /* register 28 when saved; not applied on load */
  uint16_t roiLeft, roiTop, roiWidth, roiHeight, blockWidth, blockHeight; /* registers 17-22 */
} KnowledgeHeader;

enum {
  KNOWLEDGE_FILE_BYTES = 1070134 /* project record, header, 2048 neuron records */
};

/* ---------------------------------------------------------------------
 * Batch learning and recognition
 * ------------------------------------------------------------------ */

/* Teaches `count` VectorRecords (284 words each) under the strategy of the
 * 6-word LearnSettings.  First sets the influence-field limits that are not
 * 0 and the norm bit of the global context (norm 0: the context is cut to
 * bits 0-6; otherwise bit 7 is set), which stay so afterwards.
 *   STRATEGY_SUPERVISED: each record is broadcast and learnt with A, or its
 *     word 257 when A is 0; passes repeat until one commits nothing (B = 1:
 *     one pass).
 *   STRATEGY_AUTO_CATEGORY: a record that no neuron recognises is learnt
 *     with the next category number (from A, 0 meaning 1, wrapping from
 *     0xFFFF to 1); an uncertain one is learnt with its best match, which
 *     shrinks the others.  Passes repeat until one commits nothing; settings
 *     word 4 receives the next category number.
 *   STRATEGY_CATEGORY_TARGET: at most 21 passes searching the minimum
 *     influence field (by halving from 0x8000) that gives about B
 *     categories, counted from A (0 means 1).
 *   STRATEGY_KNN_SCORE: forgets every neuron, stores each record as a neuron
 *     of context 0 (the first 2048), then sets each record's word 274 to the
 *     mean distance to its k = A nearest neurons (0 means 1), divided by 8;
 *     8191 under a global context other than 0.  Leaves status 0.
 * Returns the committed count afterwards.
 *
 * Learning reports no failure, so a caller checks what it got:
 * - A full network: the result equals the capacity (NX_Init's result).
 *   Lessons then only shrink fields; views that found no room are not held.
 * - Views it still does not answer: write REG_STATUS 0 (radial-basis mode)
 *   and pass the same records to NX_RecoVectors with at least one match;
 *   a record whose word 258 is 0 is unknown (no neuron fires), one whose
 *   word 264 with bit 15 cleared differs from the category taught is
 *   answered wrongly.  Supervised passes stop when one commits nothing,
 *   which a full network does at once.
 * - Degenerate neurons: NX_ReadNeuron each committed neuron; bit 15 of the
 *   category word (CATEGORY_DEGENERATE) marks a neuron whose field fell
 *   below the minimum, typically because identical or very near views were
 *   taught with different categories, which no number of passes mends. */
OCULON_EXPORT uint16_t NX_LearnVectors(uint16_t *records, uint16_t count, uint16_t *settings);

/* Recognises `count` VectorRecords.  With an empty store returns 0 and
 * touches nothing.  Otherwise K := the 16-bit word at RECO_SUMMARY_MATCHES
 * (above 5: 5, written back); the 256 counters are cleared; each record is
 * broadcast, word 258 receives 0 (no neuron fired), 1 (identified) or 2
 * (uncertain), words 259+j, 264+j and 269+j the distance, category word and
 * identifier of the j-th best match for j < K (0xFFFF beyond the firing
 * neurons); the counter of its best category (bit 15 cleared; 0 for no
 * match; categories above 255 are not counted) is incremented.  Returns the
 * category counted most often (ties: the first to reach the count), 0 when
 * unmatched vectors are the most frequent. */
OCULON_EXPORT uint16_t NX_RecoVectors(uint16_t *records, uint16_t count, uint8_t *summary);

/* ---------------------------------------------------------------------
 * Neuron transfer, project record and knowledge files
 * ------------------------------------------------------------------ */

/* Reads neuron `index` into a 260-word NeuronRecord through save-and-restore
 * mode; restores the status word afterwards, leaves the neuron pointer and
 * component index where the transfer leaves them.  Free neurons read with
 * category 0; an index of 2048 or more reads 0xFFFF in every word.
 * Returns 2048. */
OCULON_EXPORT int32_t NX_ReadNeuron(uint16_t index, uint16_t *record);

/* Writes neuron `index` from a 260-word NeuronRecord: context, components,
 * influence field and category word; the identifier becomes index + 1
 * whatever word 258 holds, and category 0 frees the neuron.  A neuron
 * written behind the first free one stays out of every pass until the gap
 * is filled.  An index of 2048 or more, or a call before NX_Init, changes
 * nothing.  Returns 2048. */
OCULON_EXPORT int32_t NX_WriteNeuron(uint16_t index, const uint16_t *record);

/* Resets the project record: name "NewProject", category 0 "Unknown",
 * category 1 "Category1", other names blank, reserved bytes 0, and the
 * register words from registers 6, 7, 11 and 13. */
OCULON_EXPORT void NX_InitProject(void);

/* Copies the 5160-byte project record into `buffer`. */
OCULON_EXPORT void NX_ReadProject(uint8_t *buffer);

/* Replaces the project record with 5160 bytes from `record`. */
OCULON_EXPORT void NX_WriteProject(const uint8_t *record);

/* Saves the network to a knowledge file (1070134 bytes: project record,
 * KnowledgeHeader, 2048 NeuronRecords: the committed neurons, the first free
 * one, then zeros).  The project record receives registers 6, 7, 11 and 13
 * first.  Afterwards the engine is in normal radial-basis mode with status
 * 0, and register 28 reads what it read before.  The file is written beside
 * the target under a temporary name and renamed over it only once complete,
 * so a failed save leaves an existing file untouched.  Returns the number of
 * committed neurons saved; 0 when the store is empty or the file cannot be
 * written. */
OCULON_EXPORT uint16_t NX_SaveBRN(const char *path);

/* Loads a knowledge file: replaces the project record (as far as the file
 * holds it), sets registers 17-22 from the header words the file holds,
 * forgets every neuron and writes the file's neurons up to the first record
 * of category 0 (missing records count as zero-filled), then applies the
 * project record's registers 6, 7, 11 and 13 where they are not 0.  Status
 * ends as the file gives it (0 when the file says 0); register 28 is kept.
 * Neurons receive identifiers index + 1.  Returns the number of neurons
 * loaded; 0 when the file cannot be opened (nothing changes then). */
OCULON_EXPORT uint16_t NX_LoadBRN(const char *path);

/* Checks that a file has the layout NX_SaveBRN writes and that the
 * current engine can hold its network, without loading anything and without
 * changing the engine: the project record and header, then 2048 neuron
 * records a chip, the committed neurons first (identifier index + 1), the
 * first free record (category 0) ending the network, and zero bytes after
 * it.  Knowledge files have no signature, so NX_LoadBRN takes any file;
 * call this first to refuse a file that would replace the network with
 * rubbish.  Returns the number of committed neurons the file holds and
 * stores its chip count in *chips (when chips is not NULL); returns -1 when
 * the file cannot be read or is refused, and NX_LastFileError then says why
 * ("net.brn is not a knowledge file: it is empty").  Added in 1.1. */
OCULON_EXPORT int32_t NX_CheckBRN(const char *path, uint16_t *chips);

/* ---------------------------------------------------------------------
 * Images and regions
 *
 * Sample c of pixel (x, y) is the byte at y * stride + x * bytesPerPixel + c
 * of the pixel block; row 0 is the top row; three-sample pixels hold blue,
 * green, red.  Blocks the library allocates have stride bytesPerPixel *
 * width rounded up to a multiple of 4 and one spare zero row after the
 * picture.  Pixel blocks are allocated, replaced and freed only by the
 * library; a record that never held pixels must start zero-filled.
 * No operation reads a byte outside the image's pixel rows or writes a
 * vector word past the 256th.
 * ------------------------------------------------------------------ */
typedef struct VXImage {
  uint8_t *pixels;
  uint16_t bytesPerPixel, width, height, stride, bitsPerSample;
  uint16_t aux1, aux2, aux3; /* results: scan grid size, decoder output size */
} VXImage;

/* A region of interest and the block size in which it becomes a feature
 * vector.  Edges before column or row 0 may be stored as 16-bit two's
 * complement; only the turned subsampling reads them that way. */
typedef struct VXRegion {
  uint16_t reserved; /* never read; set 0 */
  uint16_t left, top, width, height, blockWidth, blockHeight;
} VXRegion;

/* Allocates a zero-filled pixel block of (height + 1) * stride bytes for the
 * record's width and height, freeing any block it held.  bytesPerPixel 0
 * becomes 1 and bitsPerSample 0 becomes 8.  Returns 0; 1 (changing nothing)
 * when width or height is 0, when bytesPerPixel * width + 3 does not fit 16
 * bits, or when the memory cannot be had.  aux words are left alone. */
OCULON_EXPORT uint16_t VX_CreateImage(VXImage *image);

/* Frees the pixel block and sets pixels to NULL; other fields stay. */
OCULON_EXPORT void VX_ReleaseImage(VXImage *image);

/* Sample `channel` of pixel (x, y), 0 to 255; 1 for a position or channel
 * outside the image, or a record without pixels. */
OCULON_EXPORT uint16_t VX_GetPixel(const VXImage *image, uint16_t x, uint16_t y, uint16_t channel);

/* Clears the 256 words of `values`, then stores the first sample of each
 * pixel of the rectangle (x, y, w, h), clipped to the image, row by row;
 * at most 256 are stored.  A record without pixels leaves all 256 at 0.
 * Returns 0. */
OCULON_EXPORT int32_t VX_GetPixels(const VXImage *image, uint16_t x, uint16_t y, uint16_t w,
                                   uint16_t h, uint16_t *values);

/* Palettes 0, 1 and 2 of 256 red, green, blue entries, all black when the
 * library is loaded; palette 0 is never consulted for display.  A palette
 * number of 3 or more changes nothing. */
OCULON_EXPORT void VX_InitPalette(uint16_t n); /* a grey ramp: entry i is (i, i, i) */
OCULON_EXPORT void VX_SetPalette(uint16_t n, const uint8_t *red, const uint8_t *green,
                                 const uint8_t *blue);

/* ---------------------------------------------------------------------
 * Feature vectors: every variant clears the 256 components, then fills one
 * per block with the truncated mean of its samples, row of blocks by row of
 * blocks.  A block width or height of 0 (below 2 for the turned variant)
 * leaves the vector all zero; more blocks than the vector holds fill the
 * first 256.
 * ------------------------------------------------------------------ */

/* Upright blocks of the first sample.  Blocks start at left, left +
 * blockWidth, ... below min(left + width, image width), and likewise for
 * rows; a block that starts inside is averaged over its full size. */
OCULON_EXPORT void VX_GreySubsample(const VXImage *image, const VXRegion *region, uint16_t *vector);

/* The upright walk once per sample of the pixel: all blocks of channel 0,
 * then of channel 1, ...  Returns 0. */
OCULON_EXPORT int32_t VX_ColorSubsample(const VXImage *image, const VXRegion *region,
                                        uint16_t *vector);

/* Blocks on a grid turned by `angle` degrees clockwise about the region's
 * centre (left + width / 2, top + height / 2, modulo 65536), taking the
 * first sample at 2 * (blockHeight / 2) by 2 * (blockWidth / 2) positions
 * per block; positions outside the image repeat its border pixels.  Angles
 * use 3.14 / 180 per degree.  The heading points to the top of the vector. */
OCULON_EXPORT void VX_RotatedSubsample(const VXImage *image, const VXRegion *region, uint16_t angle,
                                       uint16_t *vector);

/* Chooses the smallest square block d for which (width / d) * (height / d)
 * blocks fit the vector (85 when `colour` is 1, else 256) and cuts width and
 * height down to multiples of d. */
OCULON_EXPORT void VX_ROIBlockfit(uint16_t *width, uint16_t *height, uint16_t colour,
                                  uint16_t *blockWidth, uint16_t *blockHeight);

/* ---------------------------------------------------------------------
 * Video recognition
 * ------------------------------------------------------------------ */

/* Recognises the image inside the region of registers 17 to 22 (left, top,
 * width, height, block width, block height): its upright grey feature vector
 * is recognised as NX_RecoVector does with a count of 256.  Returns the best
 * match's category word, 0xFFFF if none. */
OCULON_EXPORT uint16_t NX_RecoVideo(const VXImage *image);

/* ---------------------------------------------------------------------
 * Region scanning
 *
 * A scan slides the region over the area: rows y = y0, y0 + yStep, ...
 * below min(y0 + areaHeight - region height, image height) (16-bit
 * arithmetic), columns likewise; at each position the region's grey
 * feature vector becomes a VectorRecord of the library's scan buffer, with
 * the position in words 274 and 275.  The image's aux1 receives the
 * positions per row and aux2 the rows; the region's left and top are put
 * back.  An image without pixels or a step of 0 makes no scan and leaves
 * the buffer as it was.  At most 65535 positions are kept.
 * ------------------------------------------------------------------ */

/* Scans, then NX_LearnVectors over the scan buffer; returns the committed
 * count (without a scan: the committed count, nothing taught). */
OCULON_EXPORT uint16_t VX_LearnRegion(VXImage *image, VXRegion *region, uint16_t x0, uint16_t y0,
                                      uint16_t areaWidth, uint16_t areaHeight, uint16_t xStep,
                                      uint16_t yStep, uint16_t *settings);

/* Scans, then NX_RecoVectors over the scan buffer; returns its result
 * (without a scan: 0, nothing recognised). */
OCULON_EXPORT uint16_t VX_RecoRegion(VXImage *image, VXRegion *region, uint16_t x0, uint16_t y0,
                                     uint16_t areaWidth, uint16_t areaHeight, uint16_t xStep,
                                     uint16_t yStep, uint8_t *summary);

/* For records 0 to `last` of the scan buffer whose status word is 0, writes
 * (left, top, category word) to out[3r], out[3r + 1], out[3r + 2]; other
 * triplets are left alone.  `first` is not read; a negative `last` does
 * nothing. */
OCULON_EXPORT void VX_GetVObjects(const void *first, uint16_t *out, int32_t last);

enum { MAP_STATUS = 0, MAP_DISTANCE = 1, MAP_CATEGORY = 2, MAP_IDENTIFIER = 3 };

/* Makes `map` a one-byte image of its width and height (new zero block with
 * a spare row) and sets pixel i, in row order, from scan record i:
 * MAP_STATUS the status word; MAP_DISTANCE the best distance d scaled by
 * map aux1 = s (d < s: d * 245 / s, else 255) or, with s = 0, d / 16 for d
 * up to 255 and d / 64 + 16 above, at most 255; MAP_CATEGORY and
 * MAP_IDENTIFIER the low 8 bits of the category (bit 15 cleared) or of the
 * identifier, 0 without a match.  Pixels past the last record, and every
 * pixel of another map type, stay 0. */
OCULON_EXPORT void VX_BuildTransform(uint16_t type, VXImage *map);

/* Makes `map` a one-byte image as VX_BuildTransform does and paints, for
 * each block of blockWidth by blockHeight pixels in row order, the
 * components of the neuron that best matched the next scan record (none
 * for a record without a match).  Returns the number of records used. */
OCULON_EXPORT int32_t VX_BuildCodeTransform(VXImage *map, uint16_t blockWidth,
                                            uint16_t blockHeight);

/* Releases the scan buffer. */
OCULON_EXPORT void VX_Close(void);

/* ---------------------------------------------------------------------
 * Bitmap bridges
 *
 * The bitmap handle of the three bridges points to a VXSurface owned by the
 * caller, describing pixels in memory: VX_SURFACE_BGRX32 is four bytes a
 * pixel, blue, green, red, unused (the memory layout of a 32-bit RGB
 * window picture on little-endian machines; the unused byte is written as
 * 0xFF), VX_SURFACE_BGR24 three bytes a pixel.  The device-context handle
 * is accepted and not used.
 * ------------------------------------------------------------------ */
typedef struct VXSurface {
  uint8_t *pixels;     /* top row first */
  int32_t width;       /* pixels per row */
  int32_t height;      /* rows */
  int32_t bytesPerRow; /* at least width * bytes per pixel */
  int32_t format;      /* VX_SURFACE_* */
} VXSurface;

enum { VX_SURFACE_BGRX32 = 0, VX_SURFACE_BGR24 = 1 };

/* Results of PictureBoxToVX. */
enum {
  VX_SURFACE_OK = 0,        /* the surface was copied */
  VX_SURFACE_NULL = 1,      /* no surface: the bitmap handle is NULL */
  VX_SURFACE_MALFORMED = 2, /* no pixels, a negative size, rows too short or an unknown format */
  VX_SURFACE_NO_MEMORY = 3  /* the image could not be made; it is left as it was */
};

/* Makes `image` a three-byte (blue, green, red) image of width x height
 * (stride rounded up to a multiple of 4, zero spare row) and copies the
 * surface's top-left width x height pixels into it; whatever the surface
 * does not cover stays 0.  The image's block is replaced even when the
 * surface is unusable (it then holds zeros).  Returns a VX_SURFACE_* code. */
OCULON_EXPORT int32_t PictureBoxToVX(void *deviceContext, void *bitmap, uint16_t width,
                                     uint16_t height, VXImage *image);

/* Shows the whole image at the surface's top-left corner, clipped to the
 * surface: one-byte pixels as grey (palette 0, or 3 and above) or through
 * palette 1 or 2; other pixels as their samples 0, 1, 2 (blue, green, red;
 * two-byte pixels as the grey of sample 0). */
OCULON_EXPORT void VXToPictureBox(const VXImage *image, void *deviceContext, void *bitmap,
                                  uint16_t palette);

/* Shows the w x h square of the image about (centreX, centreY), turned by
 * `angle` degrees so that the heading points up, at the surface's top-left
 * corner.  The centre is read as a signed 16-bit number, so a centre just
 * off the left or top edge shows that edge's border pixels.  Positions
 * outside the image repeat its border; with h below 2 the view is black,
 * and an odd last column or row stays black. */
OCULON_EXPORT void RegionToPictureBox(const VXImage *image, void *deviceContext, void *bitmap,
                                      uint16_t centreX, uint16_t centreY, uint16_t width,
                                      uint16_t height, uint16_t angle, uint16_t palette);

/* ---------------------------------------------------------------------
 * Limits on pictures read from files
 *
 * A JPEG file of 138 bytes can declare a picture of 10248 x 64035 pixels;
 * decoding it in full would take gigabytes and tens of seconds.  So the
 * readers refuse, before allocating anything for it, a picture whose pixel
 * block (stride x height) would exceed OCULON_MAX_PICTURE_BYTES, 128 MiB:
 * far above any picture this system handles (an 800 x 600 road is 1.4 MB,
 * a 3840 x 2160 camera frame 25 MB, a 7680 x 4320 one 100 MB).
 *
 * A JPEG file gets two more limits:
 * - libjpeg's own working memory is limited to twice the picture limit
 *   plus 16 MiB: room for the whole-picture coefficient buffers of a
 *   progressive or multi-scan file (2 bytes per sample) of any picture
 *   within the limit, and for the decoder's row buffers.  A file that
 *   would need more fails as any libjpeg error does.
 * - decoding stops after OCULON_MAX_JPEG_SCANS scans, 100: the most that
 *   libjpeg's own encoder program writes.  Further scans only repeat the
 *   decoder's work over the whole picture, which a hostile file can do
 *   thousands of times in a few bytes each.
 * Within the limits a hostile JPEG file still costs up to the pixel block,
 * libjpeg's working memory and 100 passes over the picture's blocks: at
 * the defaults about 400 MB and a few seconds.
 *
 * The environment variable OCULON_MAX_PICTURE_MB, a whole number of MiB
 * from 1 to 4096, replaces the picture limit (and the working memory that
 * follows it), to read larger pictures; it is read at every call.
 * ------------------------------------------------------------------ */
enum {
  OCULON_MAX_PICTURE_BYTES = 128 << 20,
  OCULON_MAX_JPEG_SCANS = 100
};

/* ---------------------------------------------------------------------
 * BMP files
 * ------------------------------------------------------------------ */

/* Writes a top-down uncompressed BMP without colour table: 54 header bytes
 * (file size field 0, height negative, bits per pixel bytesPerPixel * 8,
 * image size stride * height) and the first stride * height bytes of the
 * pixel block.  Returns 0 when written and closed, -1 when a write or the
 * closing failed, 1 when the file could not be created. */
OCULON_EXPORT int32_t VXToBMPFile(const VXImage *image, const char *path);

/* Reads a BMP written by VXToBMPFile, or any uncompressed 8-, 24- or 32-bit
 * BMP: rows are copied in file order (a bottom-up file lands upside down),
 * stride = image size / |height|, a block of exactly image-size bytes.
 * Returns 0; 1, leaving the image exactly as it was, when the file cannot
 * be opened or is refused: shorter than its headers, a width or height of
 * 0 or beyond 16 bits, bits per pixel other than 8, 24 or 32, a stride
 * below width * bytes per pixel or beyond 16 bits, pixel rows the file
 * does not hold, or an image size beyond the picture limit. */
OCULON_EXPORT uint16_t BMPFileToVX(const char *path, VXImage *image);

/* ---------------------------------------------------------------------
 * JPEG files (libjpeg)
 * ------------------------------------------------------------------ */

/* Decodes a JPEG file with the decoder's default settings: bytesPerPixel
 * the file's components (1 grey, 3 colour as blue, green, red, 4 for CMYK
 * and YCCK, whose fourth byte stays 0), stride width * components exactly,
 * no spare row; aux1, aux2 and aux3 receive the output width, height and
 * rows decoded.  Returns the file's colour space (1 greyscale, 2 RGB, 3
 * YCbCr, 4 CMYK, 5 YCCK, 0 unknown), or 1 when the file cannot be opened,
 * is refused (two components, a row or height beyond 16 bits, a pixel
 * block beyond the picture limit, more scans than OCULON_MAX_JPEG_SCANS;
 * the image is then unchanged) or cannot be decoded (libjpeg's message
 * goes to the standard error stream; needing more working memory than the
 * limit is such an error, and leaves the image unchanged; an error while
 * rows are decoded leaves the new geometry and the rows stored so far). */
OCULON_EXPORT uint16_t JPEGFileToVX(const char *path, VXImage *image);

/* Encodes a baseline JFIF file: three-byte images as colour, any other as
 * grey from the first width bytes of each row; quality 1 to 100, 0 meaning
 * 70.  The image is not changed.  The file is written under a temporary
 * name beside PATH and renamed over it only once it is complete, so a
 * failed write leaves an existing file byte for byte as it was and no
 * temporary file behind; a PATH that names something other than a plain
 * file (a device) is written directly.  A file that cannot be created gives
 * "can't open PATH" on the standard error stream, one that cannot be
 * written completely (a full disk) "can't write PATH", and an encoder error
 * (for example a zero size) libjpeg's message.  The process goes on in
 * every case. */
OCULON_EXPORT void VXToJPEGFile(const VXImage *image, const char *path, int32_t quality);

/* ---------------------------------------------------------------------
 * Why a file call failed
 * ------------------------------------------------------------------ */

/* The reason the last call of a file entry point (NX_SaveBRN, NX_LoadBRN,
 * NX_CheckBRN, VXToBMPFile, BMPFileToVX, JPEGFileToVX, VXToJPEGFile) failed, as one line
 * naming the file, or an empty text when it did not fail.  The texts:
 *   "cannot open PATH: REASON"   the file cannot be opened or created
 *   "cannot read PATH: REASON"   reading it failed
 *   "cannot write PATH: REASON"  writing it failed; a full disk gives
 *                                "No space left on device"
 *     (REASON is the system's text for the error, as strerror gives it)
 *   "PATH is not a knowledge file of N neurons: SIZE bytes, not EXPECTED"
 *     (NX_LoadBRN still loads what the file holds, as documented above)
 *   "PATH is not a knowledge file: WHY"  the layout NX_CheckBRN refuses
 *   "PATH holds a network of N chips (...); this engine has K chips (...)"
 *   "cannot read PATH: it is a folder"
 *   "PATH: refused BMP header: FIELD ..."  the header field that
 *     BMPFileToVX refuses, with its value
 *   "PATH: refused JPEG file: ..."  what JPEGFileToVX refuses before decoding
 *   "PATH: MESSAGE"  libjpeg's own message for a picture it cannot decode or
 *     encode (the message the standard error stream receives too)
 *   "PATH: no memory for N bytes"
 * Each of those entry points replaces the text when called; no other entry
 * point changes it.  Their results and standard-error messages stay as
 * documented.  The text belongs to the calling thread and holds until its
 * next call of a file entry point; never NULL. */
OCULON_EXPORT const char *NX_LastFileError(void);

#ifdef __cplusplus
}
#endif

#endif /* OCULON_H */
