// Texts from outside (arguments, a device's reports) may hold anything:
// control characters are named or escaped, never passed on raw.

function isControl(c: number): boolean {
	return c < 0x20 || (c >= 0x7f && c <= 0x9f)
}

/** Why `text` cannot be sent as a name or UMD text, or '' when it can. */
export function textFault(text: string): string {
	for (let i = 0; i < text.length; i++) {
		const c = text.charCodeAt(i)
		if (isControl(c)) return `holds the control character U+${c.toString(16).toUpperCase().padStart(4, '0')}`
		const high = c >= 0xd800 && c <= 0xdbff
		const next = i + 1 < text.length ? text.charCodeAt(i + 1) : 0
		if (high && next >= 0xdc00 && next <= 0xdfff) {
			i++
			continue
		}
		if (c >= 0xd800 && c <= 0xdfff) return 'holds a lone UTF-16 surrogate'
	}
	return ''
}

/** `text` for one line of output: a backslash and control characters as escapes. */
export function escapedText(text: string): string {
	let out = ''
	for (const ch of text) {
		const u = ch.charCodeAt(0)
		if (ch === '\\') out += '\\\\'
		else if (ch === '\t') out += '\\t'
		else if (ch === '\n') out += '\\n'
		else if (ch === '\r') out += '\\r'
		else if (ch.length === 1 && isControl(u)) out += `\\x${u.toString(16).padStart(2, '0')}`
		else out += ch
	}
	return out
}
