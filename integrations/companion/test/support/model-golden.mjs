// Running the model_golden generator on the table of test/model-table.mjs,
// and the layout of test/fixtures/model.json, for the fixture script and the
// test that checks the committed fixture against the generator.

import { execFile } from 'node:child_process'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { QUEUES, SEQUENCES } from '../model-table.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '../..')

/**
 * The generator's answer (parsed) for the table. It runs in the package
 * folder, where the table's snapshot file paths lead; it is given 30 s.
 */
export function runModelGolden(generator) {
	return new Promise((resolve, reject) => {
		const child = execFile(
			generator,
			[],
			{ cwd: root, encoding: 'utf8', timeout: 30000, maxBuffer: 64 * 1024 * 1024 },
			(err, stdout, stderr) => {
				if (err) reject(new Error(`${generator}: ${err.message}${stderr ? `\n${stderr}` : ''}`))
				else resolve(JSON.parse(stdout))
			},
		)
		child.stdin.end(JSON.stringify({ sequences: SEQUENCES, queues: QUEUES }))
	})
}

/**
 * The fixture's text: JSON with tabs, where an object of plain values (a
 * window, a table row) and a short array of plain values (a command line)
 * stay on one line, so that a change shows as a change of a few lines.
 */
export function formatFixture(value) {
	return format(value, '') + '\n'
}

const plain = (v) => v === null || typeof v !== 'object'

function format(value, indent) {
	if (plain(value)) return JSON.stringify(value)
	const inner = indent + '\t'
	if (Array.isArray(value)) {
		const oneLine = JSON.stringify(value)
		if (value.length === 0 || (value.every(plain) && oneLine.length <= 100)) return oneLine
		return `[\n${value.map((v) => inner + format(v, inner)).join(',\n')}\n${indent}]`
	}
	const entries = Object.entries(value)
	if (entries.every(([, v]) => plain(v))) return JSON.stringify(value)
	return `{\n${entries.map(([k, v]) => `${inner}${JSON.stringify(k)}: ${format(v, inner)}`).join(',\n')}\n${indent}}`
}
