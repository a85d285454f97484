-- Runs a family's table of cases. Each case is {label, function, expected}:
-- expected is the value the function returns (compared with ==, or each
-- value of a table of several), or err"message" for the exact message of the
-- error the call raises, which must also name this script and a line.
local M = {}

function M.err(message) return {err = message} end

local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  return tostring(v)
end

function M.run(family, cases)
  local script = debug.getinfo(2, "S").short_src
  local failures = {}
  for _, case in ipairs(cases) do
    local label, call, want = case[1], case[2], case[3]
    local result = table.pack(pcall(call))
    local ok, got = result[1], result[2]
    local problem
    if type(want) == "table" and want.err then
      if ok then
        problem = "expected error " .. show(want.err) .. ", got success"
      else
        local where, message = tostring(got):match("^(.-:%d+): (.*)$")
        if message ~= want.err then
          problem = "expected error " .. show(want.err) .. ", got " .. show(got)
        elseif not where or where:sub(1, #script) ~= script then
          problem = "error does not name the script and line: " .. show(got)
        end
      end
    elseif not ok then
      problem = "raised " .. show(got)
    elseif type(want) == "table" then
      for k, v in ipairs(want) do
        if result[k + 1] ~= v then
          problem = "result " .. k .. ": expected " .. show(v) .. ", got " .. show(result[k + 1])
          break
        end
      end
    elseif got ~= want then
      problem = "expected " .. show(want) .. ", got " .. show(got)
    end
    if problem then failures[#failures + 1] = "  " .. label .. ": " .. problem end
  end
  if #failures > 0 then
    error(family .. ": " .. #failures .. " of " .. #cases .. " cases failed\n" .. table.concat(failures, "\n"), 0)
  end
  print(family .. ": " .. #cases .. " cases passed")
end

return M
