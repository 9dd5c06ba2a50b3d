// What the buttons select: the switcher workflow (select an output, route an
// input to it, pending, any number of outputs, then Take sends the pending
// routes or Clear drops them) and the window the step buttons change.

export class SwitcherSelection {
	output: number | null = null
	/** The window (the output in switcher mode) the input step buttons change. */
	window = 1
	readonly pending = new Map<number, number>() // output -> input

	selectOutput(output: number): void {
		this.output = output
	}

	/** Routes `input` to the selected output (pending); false when no output is selected. */
	routeInput(input: number): boolean {
		if (this.output === null) return false
		this.pending.set(this.output, input)
		return true
	}

	/** The input pending for the selected output, or null. */
	pendingInput(): number | null {
		return this.output === null ? null : (this.pending.get(this.output) ?? null)
	}

	/** The pending routes as [output, input], in the order they were chosen; they are no longer pending. */
	take(): Array<[number, number]> {
		const routes = [...this.pending]
		this.pending.clear()
		return routes
	}

	clear(): void {
		this.pending.clear()
		this.output = null
	}
}
