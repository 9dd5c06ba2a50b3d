#!/usr/bin/env node
// encode.mjs COMMAND ARGS…: prints the frames of a controller-style command,
// one line each, exactly as `lv4420ctl --dry-run COMMAND ARGS…` prints them.
// A bad command line exits 2 with one line saying why, and prints no frame.
// The encoding is the module's own (src/protocol, compiled to dist/).

import { readFileSync } from 'node:fs'
import { ensureBuilt } from './build-once.mjs'

await ensureBuilt()
const { planCommand, ArgumentError } = await import('../dist/protocol/commands.js')
const { hexLine } = await import('../dist/protocol/frame.js')

// As the controller's option parser: "--" ends the options, so that a text
// starting with '-' can follow it; before it, such an argument is an option,
// and encode.mjs takes none.
let words = process.argv.slice(2)
const separator = words.indexOf('--')
const before = separator < 0 ? words : words.slice(0, separator)
const option = before.find((w) => w.startsWith('-') && w !== '-')
if (option !== undefined) {
	process.stderr.write(
		`encode.mjs: '${option}': unknown option (allowed: none; put -- before arguments that start with '-')\n`,
	)
	process.exit(2)
}
if (separator >= 0) words = [...before, ...words.slice(separator + 1)]

try {
	// Snapshot files are read as the controller reads them (snapshot restore).
	const readFile = (path) => {
		try {
			return readFileSync(path, 'utf8')
		} catch (e) {
			throw new Error(e.code === 'ENOENT' ? 'No such file or directory' : e.message, { cause: e })
		}
	}
	const plan = planCommand(words, undefined, readFile)
	process.stdout.write(plan.frames.map((f) => hexLine(f) + '\n').join(''))
} catch (e) {
	if (!(e instanceof ArgumentError)) throw e
	process.stderr.write(`encode.mjs: ${e.message}\n`)
	process.exit(2)
}
