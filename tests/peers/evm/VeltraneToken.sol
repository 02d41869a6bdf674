// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

// A mintable ERC-20 style token, one instance each for VELT, VST, VCC and
// VNC. The initial supply (whole tokens) goes to the deployer; only the
// minter (the writer contract) mints more.
contract VeltraneToken {
    string public name;
    string public symbol;
    uint8 public constant decimals = 18;
    uint256 public totalSupply;
    address public immutable minter;

    mapping(address => uint256) public balanceOf;
    mapping(address => mapping(address => uint256)) public allowance;

    event Transfer(address indexed from, address indexed to, uint256 value);
    event Approval(address indexed owner, address indexed spender, uint256 value);

    constructor(string memory name_, string memory symbol_, uint256 initialSupply, address minter_) {
        name = name_;
        symbol = symbol_;
        minter = minter_;
        _mint(msg.sender, initialSupply * 10 ** decimals);
    }

    function mint(address to, uint256 amount) external {
        require(msg.sender == minter, "token: not the minter");
        _mint(to, amount);
    }

    function transfer(address to, uint256 value) external returns (bool) {
        _move(msg.sender, to, value);
        return true;
    }

    function approve(address spender, uint256 value) external returns (bool) {
        allowance[msg.sender][spender] = value;
        emit Approval(msg.sender, spender, value);
        return true;
    }

    function transferFrom(address from, address to, uint256 value) external returns (bool) {
        uint256 allowed = allowance[from][msg.sender];
        require(allowed >= value, "token: allowance too low");
        if (allowed != type(uint256).max) allowance[from][msg.sender] = allowed - value;
        _move(from, to, value);
        return true;
    }

    function _mint(address to, uint256 amount) private {
        require(to != address(0), "token: mint to the zero address");
        totalSupply += amount;
        balanceOf[to] += amount;
        emit Transfer(address(0), to, amount);
    }

    function _move(address from, address to, uint256 value) private {
        require(to != address(0), "token: transfer to the zero address");
        require(balanceOf[from] >= value, "token: balance too low");
        balanceOf[from] -= value;
        balanceOf[to] += value;
        emit Transfer(from, to, value);
    }
}
