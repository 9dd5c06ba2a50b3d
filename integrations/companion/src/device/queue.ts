// The outgoing frames: paced (one frame per gap, at most 50 a second with the
// default gap) and merged per window and attribute, so that only the newest
// pending value of a setting is sent.
//
// A frame that sets a window's attribute (or a device-wide value) replaces
// a pending frame for the same one in its place, unless a frame that also
// touches it (the same colour for all windows, the master UMD switch ...) or
// a frame whose meaning depends on order (work mode, lock, presets, one to
// one, network settings; see the command table's merge groups) lies between
// them; then it goes to the end. Ordered frames never merge. A read-all goes
// first and is never queued twice: one reply serves every reader.

import { commandRow, frameCode, frameSelector } from '../protocol/commandtable.js'
import { Cmd } from '../protocol/tables.js'

/** Frames waiting at most; a frame beyond them is dropped. */
export const MAX_PENDING = 1024

export interface QueueEntry {
	frame: Buffer
	code: number
	/** Commands that touch the same attribute share a group. */
	group: number
	/** Window or output; 0 = every window or device-wide. */
	selector: number
	/** Keeps its place: nothing merges into it or across it. */
	ordered: boolean
}

/** How a frame takes part in merging; `holdMs` > 0 (the device is busy after it) makes it ordered too. */
export function describeFrame(frame: Buffer, holdMs = 0): QueueEntry {
	const code = frameCode(frame)
	const row = commandRow(code)
	// A frame of an unknown command keeps its place.
	if (!row) return { frame, code, group: 0, selector: 0, ordered: true }
	return {
		frame,
		code,
		group: row.mergeGroup,
		selector: frameSelector(row, frame),
		ordered: row.mergeGroup === 0 || holdMs > 0,
	}
}

// Frames of one group touch the same attribute when they are of different
// commands (a master switch and a window's switch) or one of them is for
// every window.
function overlaps(a: QueueEntry, b: QueueEntry): boolean {
	return a.group === b.group && (a.code !== b.code || a.selector === 0 || b.selector === 0)
}

/**
 * Queues `entry` into `entries` by the merge rule; false when the queue is
 * full and the frame is dropped.
 */
export function mergeInto(entries: QueueEntry[], entry: QueueEntry): boolean {
	if (entry.code === Cmd.ReadAll && !entry.ordered) {
		// A pending read-all reads the same state.
		if (!entries.some((e) => e.code === Cmd.ReadAll)) entries.unshift(entry)
		return true
	}
	if (!entry.ordered) {
		for (let i = entries.length - 1; i >= 0; i--) {
			const e = entries[i]
			if (e.ordered) break
			if (e.code === entry.code && e.selector === entry.selector) {
				entries[i] = { ...e, frame: entry.frame } // the newest value, in the older one's place
				return true
			}
			if (overlaps(e, entry)) break
		}
	}
	if (entries.length >= MAX_PENDING) return false
	entries.push(entry)
	return true
}

export class FrameQueue {
	readonly #entries: QueueEntry[] = []
	readonly #gapMs: number
	readonly #write: (frame: Buffer) => void
	#lastSent = -Infinity
	#timer: NodeJS.Timeout | undefined
	#open = false
	#paused = false

	/** `write` sends one frame; it is called at most once per `gapMs`. */
	constructor(write: (frame: Buffer) => void, gapMs = 20) {
		this.#write = write
		this.#gapMs = gapMs
	}

	/** Frames wait until the queue is opened (the socket is bound). */
	open(): void {
		this.#open = true
		this.#pump()
	}

	get length(): number {
		return this.#entries.length
	}

	/** The frames waiting, in the order they will be sent. */
	get pending(): Buffer[] {
		return this.#entries.map((e) => e.frame)
	}

	/** Whether a frame of this command code waits. */
	has(code: number): boolean {
		return this.#entries.some((e) => e.code === code)
	}

	/**
	 * Queues one whole frame; `holdMs` > 0 (a preset load) keeps it in its
	 * place. False when the queue is full (the frame is dropped).
	 */
	push(frame: Buffer, holdMs = 0): boolean {
		const queued = mergeInto(this.#entries, describeFrame(frame, holdMs))
		this.#pump()
		return queued
	}

	/** Frames wait (and keep merging) until `resume`: the device is busy. */
	pause(): void {
		this.#paused = true
		if (this.#timer) clearTimeout(this.#timer)
		this.#timer = undefined
	}

	resume(): void {
		this.#paused = false
		this.#pump()
	}

	clear(): void {
		this.#open = false
		this.#entries.length = 0
		if (this.#timer) clearTimeout(this.#timer)
		this.#timer = undefined
	}

	#pump(): void {
		if (!this.#open || this.#paused || this.#timer || this.#entries.length === 0) return
		const wait = this.#lastSent + this.#gapMs - performance.now()
		if (wait > 0) {
			this.#timer = setTimeout(() => {
				this.#timer = undefined
				this.#pump()
			}, Math.ceil(wait))
			return
		}
		const entry = this.#entries.shift()!
		this.#lastSent = performance.now()
		this.#write(entry.frame)
		this.#pump()
	}
}
