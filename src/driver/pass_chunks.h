// Pass 2 in chunks, on the processors the run may use. Pass 1 notes where
// each chunk starts; at the start of pass 2 a worker process is forked for
// each chunk after the first and runs it into files of its own, while the
// run's process runs the first. A worker's chunk is taken, and its files
// appended in order, only when every chunk began in the state that the
// chunk before ended in, and confirmed exactly the labels that pass 1
// entered in its lines with the values pass 1 gave them; otherwise the
// run's process reads on and does the rest of the pass itself, as a run
// without chunks does. Either way the outputs are those of one process.
#pragma once

// After pass 0: the chunks pass 2 may run in, from the processors of the
// process's affinity and the lines pass 0 counted (at least the lines of
// QUORBEL_CHUNK_LINES, 16384 when it is not set, in each). None with one
// processor, with option D, or in the fault-injection build.
void planChunks();
// Passes 1 and 2, once the source is open: pass 1 notes the first chunk's
// start, pass 2 starts the workers.
void beginPassChunks();
// Pass 1 after state.pass.chunkLine lines: notes the next chunk's start
// when the source alone is open there (no included file is being read),
// no IF is open and no MACRO has been met in the pass (after one, the rest
// is the last chunk: a chunk begins with no macro defined); otherwise it
// tries the next line.
void noteChunkStart();
// Pass 2 after state.pass.chunkLine lines: a worker hands its chunk over
// and ends; the run's process takes the workers' chunks and returns true
// when they complete the pass, or false when it is to read on itself.
bool endChunk();
// The end of passes 1 and 2: a worker hands over the last chunk and ends;
// the run's process, which read the whole source, stops its workers.
void endPassChunks();
