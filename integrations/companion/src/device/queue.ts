// The outgoing frames: paced (one frame per gap, at most 50 a second with the
// default gap) and coalesced per setting. A setting queued again while its
// older value still waits replaces it: only the newest value is sent, in the
// place of the newest request. Commands whose meaning depends on what came
// before (the work mode changes what a route sets; loading a preset replaces
// everything) are barriers: they are never merged, and nothing is merged
// across them.

import { BODY_OFFSET, CODE_OFFSET } from '../protocol/frame.js'
import { Cmd } from '../protocol/tables.js'

const BARRIERS: ReadonlySet<number> = new Set([
	Cmd.WorkMode,
	Cmd.LoadCustom,
	Cmd.LoadDefault,
	Cmd.SaveCustom,
	Cmd.OneToOne,
	Cmd.IpConfig,
])

// Commands whose first body byte names the window they set.
const PER_WINDOW: ReadonlySet<number> = new Set([
	Cmd.UmdText,
	Cmd.UmdSwitch,
	Cmd.AudioMeterSwitch,
	Cmd.UmdTextColor,
	Cmd.UmdBackgroundColor,
	Cmd.FormatStatusTextColor,
	Cmd.FormatStatusBackgroundColor,
	Cmd.TimeCodeTextColor,
	Cmd.TimeCodeBackgroundColor,
	Cmd.WindowAudioChannel,
])

/** The setting a frame sets (frames of one key replace each other), or null for a barrier. */
export function settingKey(frame: Uint8Array): string | null {
	const code = frame[CODE_OFFSET]
	if (BARRIERS.has(code)) return null
	// Route: input, then the window (or output) it sets.
	if (code === Cmd.WindowSource) return `${code}:${frame[BODY_OFFSET + 1]}`
	if (PER_WINDOW.has(code)) return `${code}:${frame[BODY_OFFSET]}`
	return `${code}`
}

interface Entry {
	key: string | null
	frame: Buffer
}

export class FrameQueue {
	readonly #entries: Entry[] = []
	readonly #gapMs: number
	readonly #write: (frame: Buffer) => void
	#lastSent = -Infinity
	#timer: NodeJS.Timeout | undefined
	#open = false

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

	/** Whether a frame of this command code waits. */
	has(code: number): boolean {
		return this.#entries.some((e) => e.frame[CODE_OFFSET] === code)
	}

	push(frame: Buffer): void {
		const key = settingKey(frame)
		if (key !== null) {
			for (let i = this.#entries.length - 1; i >= 0 && this.#entries[i].key !== null; i--) {
				if (this.#entries[i].key === key) {
					this.#entries.splice(i, 1)
					break
				}
			}
		}
		this.#entries.push({ key, frame })
		this.#pump()
	}

	clear(): void {
		this.#open = false
		this.#entries.length = 0
		if (this.#timer) clearTimeout(this.#timer)
		this.#timer = undefined
	}

	#pump(): void {
		if (!this.#open || this.#timer || this.#entries.length === 0) return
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
